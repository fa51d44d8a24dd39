// The platform-independent half of the language choice.
#include "i18n/language.h"

namespace vyr::patcher {
namespace {

bool StartsWithLower(std::u16string_view name, std::u16string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

int LanguageFromLocaleName(std::u16string_view name) {
  if (StartsWithLower(name, u"pt-br")) return 3;
  if (StartsWithLower(name, u"pt")) return 2;
  struct Prefix {
    std::u16string_view letters;
    int index;
  };
  static constexpr Prefix kPrefixes[] = {{u"en", 0}, {u"de", 1}, {u"es", 4}, {u"ro", 5},
                                         {u"ar", 6}, {u"fr", 7}, {u"ru", 8}};
  for (const Prefix& p : kPrefixes) {
    if (StartsWithLower(name, p.letters)) return p.index;
  }
  return 0;
}

int StartupLanguage(int languageOverride, int settingsLanguage) {
  if (languageOverride >= 0) return languageOverride;
  if (settingsLanguage >= 0) return settingsLanguage;
  return DetectLanguage();
}

}  // namespace vyr::patcher
