// The offered window sizes: the set rule on both platforms, the system query on each.
#include "game/display_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include "game/display_standin.h"
#endif

namespace vyr::patcher {
namespace {

using Modes = std::vector<DisplayMode>;

// Turns a list into one string such as "1024x768 1280x720 ", so a single comparison covers sizes,
// order and repeats, and a failure prints them. A space follows the last size too, which is why
// the expected literals below end in one.
std::string Show(const Modes& modes) {
  std::string text;
  for (const DisplayMode& m : modes) text += std::to_string(m.width) + "x" + std::to_string(m.height) + " ";
  return text;
}

// A reported mode needs at least 1024 x 720 and must fit the desktop. The presets 1280 x 720, 1366
// x 768, 1600 x 900 and 1920 x 1080 join if they fit. The desktop's own size is not added for its
// own sake: 1920 x 1200 with nothing reported stops at 1920 x 1080. If the list would be empty,
// the desktop size raised to 640 x 480 stands in.
TEST(DisplayModes, OfferedSizes) {
  struct Case {
    const char* what;
    DisplayMode desktop;
    Modes reported;
    Modes expected;
  };
  const std::vector<Case> cases = {
      {"full HD desktop, repeats at several refresh rates",
       {1920, 1080},
       {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}, {1024, 768}, {1920, 1080}, {1280, 720}, {1920, 1080}},
       {{1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}}},
      {"small desktop: the desktop itself", {800, 600}, {{800, 600}, {640, 480}}, {{800, 600}}},
      {"tiny desktop: at least 640 x 480", {600, 400}, {{600, 400}}, {{640, 480}}},
      {"1280 x 800: a preset the display does not list", {1280, 800}, {{1280, 800}}, {{1280, 720}, {1280, 800}}},
      {"modes beyond the desktop are never offered",
       {1600, 900},
       {{3840, 2160}, {1920, 1080}, {1600, 1200}, {1600, 900}, {1440, 900}},
       {{1280, 720}, {1366, 768}, {1440, 900}, {1600, 900}}},
      {"too small to play: below 1024 wide or 720 high",
       {2560, 1440},
       {{1000, 1440}, {2560, 700}, {1023, 768}, {1024, 719}, {1024, 720}},
       {{1024, 720}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}}},
      {"no reported modes at all", {1920, 1200}, {}, {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}}},
      {"nothing known about the desktop", {0, 0}, {{1920, 1080}}, {{640, 480}}},
      {"ordered by width, then height",
       {4000, 3000},
       {{2048, 1536}, {1280, 1024}, {1280, 960}, {1280, 800}},
       {{1280, 720}, {1280, 800}, {1280, 960}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}, {2048, 1536}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(OfferedDisplayModes(c.desktop, c.reported)), Show(c.expected)) << c.what;
  }
}

// The result is an index, and distance is the width difference plus the height difference: 1920 x
// 1200 is 0 + 120 from entry 4.
TEST(DisplayModes, NearestMode) {
  const Modes modes = {{1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1920, 1080}};
  EXPECT_EQ(NearestDisplayMode(modes, 1280, 720), 1u);
  EXPECT_EQ(NearestDisplayMode(modes, 1920, 1200), 4u);
  EXPECT_EQ(NearestDisplayMode(modes, 640, 480), 0u);
  // 1152 x 744: 1024 x 768 and 1280 x 720 are both 152 away; the first wins.
  EXPECT_EQ(NearestDisplayMode(modes, 1152, 744), 0u);
  EXPECT_EQ(NearestDisplayMode(modes, 7680, 4320), 4u);
  // An empty list also gives 0, so a caller must check for emptiness before indexing.
  EXPECT_EQ(NearestDisplayMode({}, 1280, 720), 0u);
  // The differences are 2147484928 and 2147482927, together 4294967855, which overflows even an
  // unsigned 32-bit sum.
  EXPECT_EQ(NearestDisplayMode({{1280, 720}}, INT32_MIN, INT32_MAX), 0u);
}

#ifndef _WIN32
TEST(DisplayModes, StandInFeedsTheSystemQueries) {
  SetStandInDisplay({1920, 1080}, {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}, {1920, 1080}});
  EXPECT_EQ(DesktopSize(), (DisplayMode{1920, 1080}));
  EXPECT_EQ(Show(ListDisplayModes()), "1024x768 1280x720 1280x1024 1366x768 1600x900 1920x1080 ");
  SetStandInDisplay({800, 600}, {{800, 600}});
  EXPECT_EQ(Show(ListDisplayModes()), "800x600 ");
  // 1280 x 800 is missing from the result because the display did not report it, and the preset
  // already keeps the list from being empty.
  SetStandInDisplay({1280, 800}, {});
  EXPECT_EQ(Show(ListDisplayModes()), "1280x720 ");
}
#endif

// Whatever display this runs on (Wine's included): the rule's promises hold.
TEST(DisplayModes, SystemListKeepsItsPromises) {
  const DisplayMode desktop = DesktopSize();
  const Modes modes = ListDisplayModes();
  // Fatal on failure, since modes[0] is read below.
  ASSERT_FALSE(modes.empty());
  for (std::size_t i = 1; i < modes.size(); ++i) {
    // Strictly ascending, so a repeated size fails as well.
    const bool ascending = modes[i - 1].width < modes[i].width ||
                           (modes[i - 1].width == modes[i].width && modes[i - 1].height < modes[i].height);
    EXPECT_TRUE(ascending) << Show(modes);
  }
  if (modes.size() > 1 || (modes[0].width <= desktop.width && modes[0].height <= desktop.height)) {
    for (const DisplayMode& m : modes) {
      EXPECT_LE(m.width, desktop.width) << Show(modes);
      EXPECT_LE(m.height, desktop.height) << Show(modes);
    }
  } else {
    EXPECT_EQ(modes[0], (DisplayMode{std::max(desktop.width, 640), std::max(desktop.height, 480)}));
  }
}

}  // namespace
}  // namespace vyr::patcher
