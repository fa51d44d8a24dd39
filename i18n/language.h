// Which language the launcher speaks: the user's locale, the settings file, --lang=.
#pragma once

#include <string>
#include <string_view>

namespace vyr::patcher {

// Language index of a locale name such as "pt-BR" or "fr-CA": "pt-br" gives 3, any
// other "pt" 2, then the first of en, de, es, ro, ar, fr, ru that begins the name
// (letters only, so "arn-CL" is Arabic); anything else 0. Case is ignored.
int LanguageFromLocaleName(std::u16string_view name);

// Language index of the user's default locale; 0 when the system cannot say.
int DetectLanguage();

// The language to start in: the --lang= override when it is 0 or more, else the
// settings file's language when 0 or more, else DetectLanguage().
int StartupLanguage(int languageOverride, int settingsLanguage);

// The text upper-cased by the casing rules of the current language; unchanged when
// the system cannot map it.
std::u16string ToDisplayUpper(std::u16string_view text);

}  // namespace vyr::patcher
