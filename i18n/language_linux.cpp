// Linux: the POSIX locale variables stand in for the user's locale, and ICU does the
// locale-aware upper-casing.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utypes.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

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
  // ICU takes "de_DE" style identifiers.
  std::string locale;
  for (const char16_t* p = GetLanguage(CurrentLanguage()).locale; *p != u'\0'; ++p) {
    locale += *p == u'-' ? '_' : static_cast<char>(*p);
  }
  // Windows maps character for character: where ICU's full mapping would grow a
  // character ("ß" to "SS"), take its single-character mapping so that both systems
  // show the same title.
  std::u16string upper;
  upper.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t units = 1;
    UChar32 c = text[i];
    if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
      units = 2;
    }
    UChar mapped[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = u_strToUpper(mapped, 8, reinterpret_cast<const UChar*>(text.data() + i),
                                             static_cast<std::int32_t>(units), locale.c_str(), &status);
    if (U_FAILURE(status) || length <= 0) return std::u16string(text);
    if (u_countChar32(mapped, length) == 1) {
      upper.append(reinterpret_cast<const char16_t*>(mapped), static_cast<std::size_t>(length));
    } else {
      const UChar32 simple = u_toupper(c);
      if (U_IS_BMP(simple)) {
        upper += static_cast<char16_t>(simple);
      } else {
        upper += static_cast<char16_t>(U16_LEAD(simple));
        upper += static_cast<char16_t>(U16_TRAIL(simple));
      }
    }
    i += units;
  }
  return upper;
}

}  // namespace vyr::patcher
