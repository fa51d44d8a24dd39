// The values the command line sets once at start-up, before the window exists, and that
// the window, the frame controller and the screenshot mode read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr::patcher {

// The longest screenshot delay "--shot-after=" gives, in seconds of the animation clock.
inline constexpr double kMaxShotDelay = 600.0;

struct StartupOptions {
  bool updated = false;           // "--updated": started by the previous launcher's self-update
  // "--started-event=": the event to set once the first frame is drawn, which tells the
  // previous launcher that this one runs (app/restart_watch.h); empty: none.
  std::u16string startedEvent;
  // The build's default mirrors, or every "--url" in the order given.
  std::vector<std::u16string> updateAddresses;
  // The "--url" values as given, handed on at a self-update restart.
  std::vector<std::u16string> commandLineAddresses;
  std::u16string shotPath;        // "--shot=": non-empty turns the screenshot mode on
  double shotDelay = 3.0;         // "--shot-after=", seconds of the animation clock
  bool shotSettings = false;      // "--shot-settings": the settings panel on the picture
  std::int32_t languageOverride = -1;  // "--lang=": a language index, -1 none
};

// Applies the arguments after the program name, in order; the first rule that matches
// an argument handles it, the last of repeated options wins (but every "--url" counts:
// together they replace the build's addresses), unknown ones are ignored.
void ApplyArguments(const std::vector<std::u16string>& arguments, StartupOptions& options);

// The address the updater gets: empty when it still holds the placeholder "YOUR-DOMAIN"
// (a build without a real server), otherwise ending in "/".
std::u16string NormalizeUpdateAddress(std::u16string address);
// Each address normalized, the emptied ones dropped.
std::vector<std::u16string> NormalizeUpdateAddresses(const std::vector<std::u16string>& addresses);

}  // namespace vyr::patcher
