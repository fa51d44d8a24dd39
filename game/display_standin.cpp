// The Linux backend of the display queries: whatever the stand-in was told.
#include "game/display_standin.h"

#include <mutex>
#include <utility>

#include "game/display_system.h"

namespace vyr::patcher {
namespace {

struct StandIn {
  std::mutex mutex;
  DisplayMode desktop{1920, 1080};
  std::vector<DisplayMode> reported{{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
};

StandIn& TheStandIn() {
  static StandIn standIn;
  return standIn;
}

}  // namespace

void SetStandInDisplay(DisplayMode desktop, std::vector<DisplayMode> reported) {
  StandIn& s = TheStandIn();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.desktop = desktop;
  s.reported = std::move(reported);
}

DisplayMode DesktopSize() {
  StandIn& s = TheStandIn();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.desktop;
}

namespace display_system {

std::vector<DisplayMode> ReportedModes() {
  StandIn& s = TheStandIn();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.reported;
}

}  // namespace display_system
}  // namespace vyr::patcher
