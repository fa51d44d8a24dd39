// The command line's six rules, the update address rules, and the worker that keeps
// the window's file work out of its frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/background_work.h"
#include "app/instance.h"
#include "app/startup_options.h"

using namespace vyr::patcher;

namespace {

StartupOptions Parse(const std::vector<std::u16string>& arguments) {
  StartupOptions options;
  options.updateAddresses = {u"https://default.example/patch/", u"https://mirror.example/patch/"};
  ApplyArguments(arguments, options);
  return options;
}

TEST(CommandLine, Defaults) {
  const StartupOptions options = Parse({});
  EXPECT_FALSE(options.updated);
  EXPECT_EQ(options.updateAddresses,
            (std::vector<std::u16string>{u"https://default.example/patch/", u"https://mirror.example/patch/"}));
  EXPECT_TRUE(options.commandLineAddresses.empty());
  EXPECT_EQ(options.shotPath, u"");
  EXPECT_EQ(options.shotDelay, 3.0);
  EXPECT_FALSE(options.shotSettings);
  EXPECT_EQ(options.languageOverride, -1);
}

TEST(CommandLine, EachRule) {
  const StartupOptions options =
      Parse({u"--updated", u"--url", u"https://x.example/p", u"--shot=C:\\a b.png",
             u"--shot-after=1.5s", u"--shot-settings", u"--lang=DE", u"--unknown"});
  EXPECT_TRUE(options.updated);
  EXPECT_EQ(options.updateAddresses, std::vector<std::u16string>{u"https://x.example/p"});
  EXPECT_EQ(options.commandLineAddresses, std::vector<std::u16string>{u"https://x.example/p"});
  EXPECT_EQ(options.shotPath, u"C:\\a b.png");
  EXPECT_EQ(options.shotDelay, 1.5);
  EXPECT_TRUE(options.shotSettings);
  EXPECT_EQ(options.languageOverride, 1);
}

TEST(CommandLine, EdgeCases) {
  struct Case {
    std::vector<std::u16string> arguments;
    double delay;
    int language;
    std::u16string address;  // the first address
  };
  const Case cases[] = {
      {{u"--shot-after=abc"}, 0.0, -1, u"https://default.example/patch/"},
      {{u"--shot-after="}, 0.0, -1, u"https://default.example/patch/"},
      {{u"--shot-after=  2.25"}, 2.25, -1, u"https://default.example/patch/"},
      // A delay the clock never passes would keep a screenshot run open for ever.
      {{u"--shot-after=nan"}, 0.0, -1, u"https://default.example/patch/"},
      {{u"--shot-after=-NaN"}, 0.0, -1, u"https://default.example/patch/"},
      {{u"--shot-after=inf"}, kMaxShotDelay, -1, u"https://default.example/patch/"},
      {{u"--shot-after=infinity"}, kMaxShotDelay, -1, u"https://default.example/patch/"},
      {{u"--shot-after=1e300"}, kMaxShotDelay, -1, u"https://default.example/patch/"},
      {{u"--shot-after=-inf"}, 0.0, -1, u"https://default.example/patch/"},
      {{u"--shot-after=-2"}, 0.0, -1, u"https://default.example/patch/"},
      // The last option wins, also an unknown code over a known one.
      {{u"--lang=ru", u"--lang=xx"}, 3.0, -1, u"https://default.example/patch/"},
      {{u"--lang=pt-BR"}, 3.0, 3, u"https://default.example/patch/"},
      // "--url" without a value, and in capitals with the argument after it, are ignored.
      {{u"--url"}, 3.0, -1, u"https://default.example/patch/"},
      {{u"--URL", u"https://y.example/"}, 3.0, -1, u"https://default.example/patch/"},
      // The argument after --url is taken as it is, even when it looks like an option.
      {{u"--url", u"--lang=de"}, 3.0, -1, u"--lang=de"},
  };
  for (const Case& c : cases) {
    const StartupOptions options = Parse(c.arguments);
    EXPECT_EQ(options.shotDelay, c.delay);
    EXPECT_EQ(options.languageOverride, c.language);
    ASSERT_FALSE(options.updateAddresses.empty());
    EXPECT_EQ(options.updateAddresses[0], c.address);
  }
  EXPECT_EQ(Parse({u"--shot="}).shotPath, u"");
  // A code unit above 0xFF is cut to its low byte: U+0165 becomes 'e'.
  EXPECT_EQ(Parse({std::u16string(u"--lang=") + char16_t(0x0165) + u"n"}).languageOverride, 0);
}

TEST(CommandLine, EveryUrlIsAMirrorInTheOrderGiven) {
  const StartupOptions options = Parse({u"--url", u"https://b.example/", u"--lang=de", u"--url", u"https://a.example/p"});
  const std::vector<std::u16string> given = {u"https://b.example/", u"https://a.example/p"};
  EXPECT_EQ(options.updateAddresses, given) << "the build's addresses are replaced, not added to";
  EXPECT_EQ(options.commandLineAddresses, given);
  EXPECT_EQ(NormalizeUpdateAddresses({u"https://updates.YOUR-DOMAIN.example/patch/", u"https://a.example/p", u""}),
            std::vector<std::u16string>{u"https://a.example/p/"});
}

// The old launcher names the event it waits on; nothing else can be named that way.
TEST(CommandLine, StartedEventTakesOnlyItsOwnNames) {
  struct Case {
    std::u16string argument;
    std::u16string event;
  };
  const Case cases[] = {
      {u"--started-event=VyrPatcher-started-1234-98765", u"VyrPatcher-started-1234-98765"},
      {u"--started-event=VyrPatcher-started-1234", u""},
      {u"--started-event=VyrPatcher-started--5", u""},
      {u"--started-event=VyrPatcher-started-1-2-3", u""},
      {u"--started-event=Global\\VyrPatcher-started-1-2", u""},
      {u"--started-event=OtherEvent", u""},
      {u"--started-event=", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse({u"--updated", c.argument}).startedEvent, c.event) << std::string(c.argument.begin(), c.argument.end());
  }
}

TEST(UpdateAddress, PlaceholderAndFinalSlash) {
  EXPECT_EQ(NormalizeUpdateAddress(u"https://updates.YOUR-DOMAIN.example/patch/"), u"");
  EXPECT_EQ(NormalizeUpdateAddress(u"https://a.example/patch"), u"https://a.example/patch/");
  EXPECT_EQ(NormalizeUpdateAddress(u"https://a.example/patch/"), u"https://a.example/patch/");
  EXPECT_EQ(NormalizeUpdateAddress(u""), u"");
}

// Jobs run off the calling thread one after the other; what they hand back runs only
// when the UI thread asks, in posting order.
TEST(BackgroundWork, JobsRunInOrderOffThreadAndFinishOnRunFinished) {
  BackgroundWork work;
  const std::thread::id ui = std::this_thread::get_id();
  std::vector<std::string> log;  // written by the finishing parts only, on this thread
  std::atomic<int> ranOnUi{0};
  for (const char* name : {"open", "save", "open again"}) {
    work.Post([&, name]() -> BackgroundWork::Finish {
      if (std::this_thread::get_id() == ui) ++ranOnUi;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return [&log, name] { log.push_back(name); };
    });
  }
  EXPECT_TRUE(work.Busy());
  EXPECT_TRUE(log.empty()) << "nothing finishes before RunFinished";
  work.WaitIdle();
  EXPECT_TRUE(work.Busy()) << "finished parts are waiting";
  EXPECT_TRUE(work.RunFinished());
  EXPECT_EQ(log, (std::vector<std::string>{"open", "save", "open again"}));
  EXPECT_EQ(ranOnUi.load(), 0);
  EXPECT_FALSE(work.Busy());
  EXPECT_FALSE(work.RunFinished());
}

// A window that closes while a save is queued still writes it.
TEST(BackgroundWork, DestroyingItRunsTheQueuedJobsFirst) {
  std::atomic<int> ran{0};
  {
    BackgroundWork work;
    for (int i = 0; i < 3; ++i) {
      work.Post([&ran]() -> BackgroundWork::Finish {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++ran;
        return nullptr;
      });
    }
  }
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
