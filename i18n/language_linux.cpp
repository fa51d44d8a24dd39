// Linux: the POSIX locale variables stand in for the user's locale, and ICU does the
// locale-aware upper-casing.
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace vyr::patcher {

int DetectLanguage() {
  // The order in which POSIX resolves LC_MESSAGES; an empty variable counts as unset.
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* candidate = std::getenv(name);
    if (candidate != nullptr && candidate[0] != '\0') {
      value = candidate;
      break;
    }
  }
  if (value == nullptr) return 0;
  // "pt_BR.UTF-8" names the same locale as "pt-BR"; like the Windows buffer, at most 84 units.
  std::u16string name;
  for (const char* p = value; *p != '\0' && name.size() < 84; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    name += c == '_' ? u'-' : static_cast<char16_t>(c);
  }
  return LanguageFromLocaleName(name);
}

std::u16string ToDisplayUpper(std::u16string_view text) {
  if (text.empty()) return std::u16string(text);
  // ICU takes "de_DE" style identifiers.
  std::string locale;
  for (const char16_t* p = GetLanguage(CurrentLanguage()).locale; *p != u'\0'; ++p) {
    locale += *p == u'-' ? '_' : static_cast<char>(*p);
  }
  // The same room as the Windows call gets; a text that needs more stays unchanged there too.
  const std::int32_t capacity = static_cast<std::int32_t>(text.size() * 2 + 4);
  std::vector<UChar> mapped(static_cast<std::size_t>(capacity));
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = u_strToUpper(mapped.data(), capacity, reinterpret_cast<const UChar*>(text.data()),
                                           static_cast<std::int32_t>(text.size()), locale.c_str(), &status);
  if (U_FAILURE(status) || length <= 0 || length > capacity) return std::u16string(text);
  return std::u16string(reinterpret_cast<const char16_t*>(mapped.data()), static_cast<std::size_t>(length));
}

}  // namespace vyr::patcher
