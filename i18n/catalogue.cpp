// Language table, current language and the catalogue lookups.
#include "i18n/catalogue.h"

#include "i18n/catalogue_texts.h"
#include "platform/ascii.h"

namespace vyr::patcher {
namespace {

constexpr LanguageInfo kLanguages[kLanguageCount] = {
    {"en", u"English", u"en-US"},
    {"de", u"Deutsch", u"de-DE"},
    {"pt-pt", u"Português (Portugal)", u"pt-PT"},
    {"pt-br", u"Português (Brasil)", u"pt-BR"},
    {"es", u"Español", u"es-ES"},
    {"ro", u"Română", u"ro-RO"},
    {"ar", u"العربية", u"ar-SA"},
    {"fr", u"Français", u"fr-FR"},
    {"ru", u"Русский", u"ru-RU"},
};

// Read and written on the UI thread only.
int currentLanguage = 0;

// Unsigned comparisons fold the negative values into "out of range".
bool IsLanguage(int index) { return static_cast<unsigned>(index) < kLanguageCount; }
bool IsText(Text id) { return static_cast<std::uint32_t>(id) < kTextCount; }

}  // namespace

const char16_t* GetTextIn(Text id, int language) {
  if (!IsText(id)) return u"";
  return kCatalogue[static_cast<int>(id)][IsLanguage(language) ? language : 0];
}

const char16_t* GetText(Text id) { return GetTextIn(id, currentLanguage); }

const LanguageInfo& GetLanguage(int index) { return kLanguages[IsLanguage(index) ? index : 0]; }

void SetLanguage(int index) { currentLanguage = IsLanguage(index) ? index : 0; }

int CurrentLanguage() { return currentLanguage; }

bool WritesRightToLeft(int index) { return std::string_view(GetLanguage(index).code) == "ar"; }

int LanguageFromCode(std::string_view code) {
  if (code.empty()) return -1;
  for (int i = 0; i < kLanguageCount; ++i) {
    std::string_view candidate = kLanguages[i].code;
    if (candidate.size() == code.size() && StartsWithNoCase(code, candidate)) return i;
  }
  return -1;
}

}  // namespace vyr::patcher
