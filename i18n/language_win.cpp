// Windows: the user's locale name and linguistic upper-casing from the kernel.
#include <windows.h>

#include <vector>

#include "i18n/catalogue.h"
#include "i18n/language.h"

namespace vyr::patcher {
namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

int DetectLanguage() {
  wchar_t name[85] = {};
  int length = GetUserDefaultLocaleName(name, 85);
  if (length <= 0) return 0;
  return LanguageFromLocaleName(std::u16string_view(reinterpret_cast<const char16_t*>(name),
                                                    static_cast<std::size_t>(length - 1)));
}

std::u16string ToDisplayUpper(std::u16string_view text) {
  if (text.empty()) return std::u16string(text);
  // Upper-casing may lengthen a text; twice its length plus a little is ample.
  const int capacity = static_cast<int>(text.size() * 2 + 4);
  std::vector<wchar_t> mapped(static_cast<std::size_t>(capacity));
  const int length =
      LCMapStringEx(Wide(GetLanguage(CurrentLanguage()).locale), LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING,
                    reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                    mapped.data(), capacity, nullptr, nullptr, 0);
  if (length <= 0) return std::u16string(text);
  return std::u16string(reinterpret_cast<const char16_t*>(mapped.data()), static_cast<std::size_t>(length));
}

}  // namespace vyr::patcher
