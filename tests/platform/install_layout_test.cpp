// The names of the launcher's own files in an install folder: older launchers, the game
// and the tools find them there, so they never move.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/install_layout.h"
#include "platform/paths.h"

namespace vyr::patcher {
namespace {

TEST(InstallLayout, EveryFileOfTheLauncherIsInTheDataFolder) {
  const struct {
    std::function<std::u16string(const std::u16string&)> path;
    std::u16string name;
  } cases[] = {
      {DataFolder, u""},
      {LogFilePath, u"patcher_log.txt"},
      {StateFilePath, u"patcher_state.txt"},
      {CheckCachePath, u"patcher_cache.txt"},
      {TicketFilePath, u"patcher_ticket.txt"},
      {GameSettingsPath, u"client_settings.cfg"},
      {LockFilePath, u"patcher.lock"},
  };
#ifdef _WIN32
  const std::u16string dir = u"C:\\Games\\VYR";
  const std::u16string data = u"C:\\Games\\VYR\\data";
#else
  const std::u16string dir = u"/games/vyr";
  const std::u16string data = u"/games/vyr/data";
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const std::u16string expected = c.name.empty() ? data : data + kPathSeparator + c.name;
    EXPECT_EQ(c.path(dir), expected);
    // A folder given with a final separator (the command line's --dir) gets no second one.
    EXPECT_EQ(c.path(dir + kPathSeparator), expected);
  }
}

}  // namespace
}  // namespace vyr::patcher
