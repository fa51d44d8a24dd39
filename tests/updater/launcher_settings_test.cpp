// The launcher's own settings file: what it reads, and that a save keeps what a newer
// launcher wrote beside it.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_env.h"
#include "test_files.h"
#include "updater/launcher_settings.h"

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

// The loader takes the installation folder and finds data/launcher_settings.txt under it by
// itself. Blanks around the key and the value are dropped, a value that is not a plain number
// ("fast", "-5") reads as 0, and of several limit lines the last one counts, so 5 followed by 7
// gives 7.
TEST(LauncherSettings, ReadsTheLimitAndToleratesEverythingElse) {
  struct Case {
    const char* text;
    std::uint64_t limit;
  };
  for (const Case& c : std::vector<Case>{{"download_limit=2097152\r\n", 2097152},
                                         {" download_limit = 1048576 \n", 1048576},
                                         {"download_limit=fast\r\n", 0},
                                         {"download_limit=-5\r\n", 0},
                                         {"other=1\r\ndownload_limit=5\r\ndownload_limit=7\r\n", 7},
                                         {"", 0}}) {
    SCOPED_TRACE(c.text);
    const fs::path dir = test::ScratchDir("launcher-settings-read");
    fs::create_directories(dir / "data");
    test::WriteBinaryFile(dir / "data" / "launcher_settings.txt", c.text);
    EXPECT_EQ(LoadLauncherSettings(dir.u16string()).downloadLimit, c.limit);
  }
  // With no settings file the result must equal a default-built struct as a whole, not just in its
  // limit.
  EXPECT_EQ(LoadLauncherSettings(test::ScratchDir("launcher-settings-none").u16string()), LauncherSettings{});
}

TEST(LauncherSettings, SavingKeepsUnknownLinesAndWritesOneLimit) {
  const fs::path dir = test::ScratchDir("launcher-settings-save");
  fs::create_directories(dir / "data");
  // The first line ends in a bare line feed and the limit stands twice, so one save has to show
  // both the evened line ends and the merging of 1 and 3 into a single line.
  test::WriteBinaryFile(dir / "data" / "launcher_settings.txt",
                        "# by a newer launcher\nnews_page=2\r\ndownload_limit=1\r\ndownload_limit=3\r\n");
  ASSERT_TRUE(SaveLauncherSettings(dir.u16string(), LauncherSettings{5242880}));
  EXPECT_EQ(test::ReadBinaryFile(dir / "data" / "launcher_settings.txt"),
            "# by a newer launcher\r\nnews_page=2\r\ndownload_limit=5242880\r\n");
  EXPECT_EQ(LoadLauncherSettings(dir.u16string()).downloadLimit, 5242880u);
  // The game's own settings file is not where this goes.
  EXPECT_FALSE(fs::exists(dir / "data" / "client_settings.cfg"));

  // No data folder is made here, so the save has to create it. A limit of 0 is written out as a
  // line, not left out.
  const fs::path fresh = test::ScratchDir("launcher-settings-fresh");
  ASSERT_TRUE(SaveLauncherSettings(fresh.u16string(), LauncherSettings{0}));
  EXPECT_EQ(test::ReadBinaryFile(fresh / "data" / "launcher_settings.txt"), "download_limit=0\r\n");
}

}  // namespace
}  // namespace vyr::patcher
