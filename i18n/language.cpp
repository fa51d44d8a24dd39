// The platform-independent half of the language choice.
#include "i18n/language.h"

#include "platform/ascii.h"

namespace vyr::patcher {

int LanguageFromLocaleName(std::u16string_view name) {
  if (StartsWithNoCase(name, u"pt-br")) return 3;
  if (StartsWithNoCase(name, u"pt")) return 2;
  struct Prefix {
    std::u16string_view letters;
    int index;
  };
  static constexpr Prefix kPrefixes[] = {{u"en", 0}, {u"de", 1}, {u"es", 4}, {u"ro", 5},
                                         {u"ar", 6}, {u"fr", 7}, {u"ru", 8}};
  for (const Prefix& p : kPrefixes) {
    if (StartsWithNoCase(name, p.letters)) return p.index;
  }
  return 0;
}

int StartupLanguage(int languageOverride, int settingsLanguage) {
  if (languageOverride >= 0) return languageOverride;
  if (settingsLanguage >= 0) return settingsLanguage;
  return DetectLanguage();
}

}  // namespace vyr::patcher
