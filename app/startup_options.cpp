#include "app/startup_options.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string_view>

#include "app/restart_watch.h"
#include "i18n/catalogue.h"

namespace vyr::patcher {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A decimal number as the C library reads one: leading blanks skipped, reading stops at
// the first character that does not fit, nothing readable gives 0. The C library also
// reads "nan" and "inf", and a delay the clock never passes would keep a screenshot run
// open for ever: NaN counts as unreadable, and the delay is kept within
// [0, kMaxShotDelay] (a negative one already meant the first frame).
double ReadSeconds(std::u16string_view text) {
  std::wstring wide(text.begin(), text.end());
  const double seconds = std::wcstod(wide.c_str(), nullptr);
  if (std::isnan(seconds)) return 0.0;
  return std::clamp(seconds, 0.0, kMaxShotDelay);
}

}  // namespace

void ApplyArguments(const std::vector<std::u16string>& arguments, StartupOptions& options) {
  constexpr std::u16string_view kShot = u"--shot=";
  constexpr std::u16string_view kShotAfter = u"--shot-after=";
  constexpr std::u16string_view kLang = u"--lang=";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (argument == u"--updated") {
      options.updated = true;
    } else if (StartsWith(argument, kStartedEventArgument)) {
      const std::u16string name = argument.substr(kStartedEventArgument.size());
      if (IsStartedEventName(name)) options.startedEvent = name;
    } else if (argument == u"--url" && i + 1 < arguments.size()) {
      options.commandLineAddresses.push_back(arguments[++i]);
      options.updateAddresses = options.commandLineAddresses;
    } else if (StartsWith(argument, kShot)) {
      options.shotPath = argument.substr(kShot.size());
    } else if (StartsWith(argument, kShotAfter)) {
      options.shotDelay = ReadSeconds(std::u16string_view(argument).substr(kShotAfter.size()));
    } else if (argument == u"--shot-settings") {
      options.shotSettings = true;
    } else if (StartsWith(argument, kLang)) {
      std::string code;
      for (char16_t unit : std::u16string_view(argument).substr(kLang.size())) {
        code.push_back(static_cast<char>(unit & 0xFF));
      }
      options.languageOverride = LanguageFromCode(code);
    }
  }
}

std::u16string NormalizeUpdateAddress(std::u16string address) {
  if (address.find(u"YOUR-DOMAIN") != std::u16string::npos) return {};
  if (!address.empty() && address.back() != u'/') address.push_back(u'/');
  return address;
}

std::vector<std::u16string> NormalizeUpdateAddresses(const std::vector<std::u16string>& addresses) {
  std::vector<std::u16string> kept;
  for (const std::u16string& address : addresses) {
    std::u16string normalized = NormalizeUpdateAddress(address);
    if (!normalized.empty()) kept.push_back(std::move(normalized));
  }
  return kept;
}

}  // namespace vyr::patcher
