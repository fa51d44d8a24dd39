// What the status area and the action button show for a Snapshot.
#include "screens/status_view.h"

#include <gtest/gtest.h>

#include <string>

#include "i18n/catalogue.h"
#include "i18n/failure_text.h"
#include "i18n/format.h"

namespace vyr::patcher {
namespace {

// Fills a Snapshot by hand, passes it to ComposeStatus and compares the StatusView that comes back
// with literal texts, bar kinds and fractions. The words depend on a current language held outside
// the Snapshot, so the tests that compare wording run on a fixture that sets language 0 around
// them. Expected details and footers are joined from this separator and isolated outside text, in
// the order the screen shows them. The button tests go another way: ActionStateFor turns a
// Snapshot and the game-start flag into a state, and label, clickability and glow are then asked
// of that state.
const std::u16string kSep = u"   \u00B7   ";

// Outside text as the screens insert it: between first-strong isolate marks.
std::u16string Isolated(const std::u16string& text) { return u"\u2068" + text + u"\u2069"; }

// The language outlives a test, so it is set on both sides: SetUp makes the English literals below
// match, and TearDown undoes a switch to 1, 7 or 8 even when an expectation has failed. The
// ActionButton tests do without this fixture because they compare Text ids, not words.
struct EnglishTexts : ::testing::Test {
  void SetUp() override { SetLanguage(0); }
  void TearDown() override { SetLanguage(0); }
};

using StatusComposition = EnglishTexts;

// All rows share the same counters and file name, so a difference between two rows comes from the
// phase alone. That is also why Connecting and Restarting prove something with their empty
// details: the numbers are there and must be left out.
TEST_F(StatusComposition, EveryPhaseHasItsLineBarAndDetail) {
  Snapshot s;
  // 524288 of 2097152 bytes is 0.25, hence the 25% in the rows with a measured bar. The pair also
  // covers two unit forms: whole KB below one MB, and MB with one decimal.
  s.doneBytes = 512 * 1024;
  s.totalBytes = 2 * 1024 * 1024;
  s.fileIndex = 3;
  s.fileCount = 120;
  s.file = u"pack/base.vpak";
  struct Case {
    Phase phase;
    std::u16string line;
    ProgressBarKind bar;
    std::u16string percent;
    std::u16string detail;
  } cases[] = {
      {Phase::Connecting, u"Connecting to the update server...", ProgressBarKind::Indeterminate, u"", u""},
      {Phase::UpdatingLauncher, u"Updating the launcher...", ProgressBarKind::Fraction, u"25%", u"512\u00A0KB of 2.0\u00A0MB"},
      {Phase::Checking, u"Checking the game files", ProgressBarKind::Fraction, u"25%",
       u"File 3 of 120" + kSep + Isolated(u"pack/base.vpak")},
      {Phase::Downloading, u"Downloading the update", ProgressBarKind::Fraction, u"25%",
       u"512\u00A0KB of 2.0\u00A0MB" + kSep + u"File 3 of 120"},
      {Phase::Installing, u"Installing...", ProgressBarKind::Fraction, u"25%",
       u"File 3 of 120" + kSep + Isolated(u"pack/base.vpak")},
      {Phase::Ready, u"The game is up to date. Ready to play!", ProgressBarKind::Fraction, u"100%", u""},
      {Phase::Restarting, u"Updating the launcher...", ProgressBarKind::Indeterminate, u"", u""},
  };
  for (const Case& c : cases) {
    s.phase = c.phase;
    const StatusView view = ComposeStatus(s);
    // The expectations below are the same lines for all rows, so a failure message needs the phase
    // number to tell which row it came from.
    SCOPED_TRACE(static_cast<int>(c.phase));
    EXPECT_EQ(view.statusLine, c.line);
    EXPECT_EQ(view.bar, c.bar);
    EXPECT_EQ(view.percent, c.percent);
    EXPECT_EQ(view.detail, c.detail);
    // Holds for the rows with an empty detail too: whether the detail is shown is decided apart
    // from whether it has text. The Failed test further down expects false.
    EXPECT_TRUE(view.showDetail);
    EXPECT_FALSE(view.failed);
    EXPECT_EQ(view.ready, c.phase == Phase::Ready);
  }
}

// Fixes the order of the parts: amount, rate, time left, then the file position.
TEST_F(StatusComposition, DownloadingWithAMeasuredRateShowsSpeedAndTimeLeft) {
  Snapshot s;
  s.phase = Phase::Downloading;
  s.doneBytes = 1048576;
  s.totalBytes = 5242880;
  s.fileIndex = 1;
  s.fileCount = 4;
  s.bytesPerSecond = 2097152;
  EXPECT_EQ(ComposeStatus(s).detail,
            u"1.0\u00A0MB of 5.0\u00A0MB" + kSep + u"2.0\u00A0MB/s" + kSep + u"3 s left" + kSep + u"File 1 of 4");
  // 1.0 is the boundary itself and still counts as unmeasured. The rate and the time left vanish
  // together, leaving no doubled separator between amount and file position.
  s.bytesPerSecond = 1.0;  // only a rate above 1 byte per second counts as measured
  EXPECT_EQ(ComposeStatus(s).detail, u"1.0\u00A0MB of 5.0\u00A0MB" + kSep + u"File 1 of 4");
}

// A held download, and one whose connection broke off, say so instead of showing the
// rate and time left they had.
TEST_F(StatusComposition, PausedAndRetryingTransfersSayWhatTheyAreDoing) {
  Snapshot s;
  s.phase = Phase::Downloading;
  s.doneBytes = 1048576;
  s.totalBytes = 5242880;
  s.fileIndex = 1;
  s.fileCount = 4;
  // The rate stays at this value for the whole test, so its absence from the details below is due
  // to the pause or the retry and not to a missing measurement.
  s.bytesPerSecond = 2097152;
  s.paused = true;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Paused");
  EXPECT_EQ(ComposeStatus(s).detail, u"1.0\u00A0MB of 5.0\u00A0MB" + kSep + u"File 1 of 4");
  // A pause keeps the progress: 1048576 of 5242880 is still 20%.
  EXPECT_EQ(ComposeStatus(s).percent, u"20%");
  // Cleared first so that the next status line can come from the retry counters alone.
  s.paused = false;
  s.retryAttempt = 2;
  s.retryCount = 4;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Connection lost, retrying (2 of 4)...");
  EXPECT_EQ(ComposeStatus(s).detail, u"1.0\u00A0MB of 5.0\u00A0MB" + kSep + u"File 1 of 4");
  // The retry wording belongs to both phases that transfer bytes, not just to Downloading.
  s.phase = Phase::UpdatingLauncher;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Connection lost, retrying (2 of 4)...");
  // Once the transfer has ended, a stale count says nothing.
  s.phase = Phase::Installing;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Installing...");
}

TEST_F(StatusComposition, ARepairRunChecksEveryFile) {
  Snapshot s;
  s.phase = Phase::Checking;
  // The flag alone changes the sentence; the same phase without it reads "Checking the game
  // files".
  s.repair = true;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Checking every game file");
}

TEST_F(StatusComposition, ReadyIsAFullBarWhateverTheCountersSay) {
  Snapshot s;
  s.phase = Phase::Ready;
  s.doneBytes = 3;
  // With a zero total the share cannot be computed, and Downloading shows 0% in that case. Ready
  // must not depend on the division at all.
  s.totalBytes = 0;
  const StatusView view = ComposeStatus(s);
  EXPECT_FLOAT_EQ(view.fraction, 1.0f);
  EXPECT_EQ(view.percent, u"100%");
}

TEST_F(StatusComposition, FailedShowsTheFilledErrorWithoutPercentOrDetail) {
  Snapshot s;
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::DownloadFailed;
  s.failure.subject = u"pack/base.vpak";
  s.doneBytes = 300;
  s.totalBytes = 1000;
  // File counters are filled in on purpose: they must not bring back the detail that a failure
  // hides.
  s.fileIndex = 2;
  s.fileCount = 5;
  const StatusView view = ComposeStatus(s);
  EXPECT_EQ(view.statusLine, u"The download of " + Isolated(u"pack/base.vpak") + u" failed. Try again.");
  EXPECT_TRUE(view.failed);
  EXPECT_EQ(view.bar, ProgressBarKind::FailedFraction);
  EXPECT_FLOAT_EQ(view.fraction, 0.3f) << "the red fill reaches what the failed transfer had";
  // The bar and the percent text part ways here: 300 of 1000 still fills 0.3 of the bar, while the
  // number beside it is dropped.
  EXPECT_TRUE(view.percent.empty());
  EXPECT_FALSE(view.showDetail);
}

// The amount a full disk lacks is written in the language's own form on the screen,
// while vyr-update and the log keep the plain one.
TEST_F(StatusComposition, TheMissingDiskSpaceIsShownInTheLanguagesOwnForm) {
  Snapshot s;
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::NoDiskSpace;
  s.failure.bytes = 1610612736;  // 1.5 GiB
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Not enough free disk space: " + Isolated(u"1.50\u00A0GB") + u" needed.");
  SetLanguage(7);
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Espace disque insuffisant\u00A0: il faut " + Isolated(u"1,50\u00A0Go") + u".");
  SetLanguage(8);
  EXPECT_EQ(ComposeStatus(s).statusLine, u"Недостаточно места на диске: требуется " + Isolated(u"1,50\u00A0ГБ") + u".");
  // Language 8 is still current here, yet the argument is unchanged by it: 1610612736 / 1048576 =
  // 1536, in whole MB with a plain space and no isolate marks.
  EXPECT_EQ(WordsForFailure(s.failure).arg, u"1536 MB");
}

// Every cause the engine names gets the words that name it; the file is the game file.
TEST_F(StatusComposition, EachFailureKindHasTheTextOfItsCause) {
  const std::u16string pack = Isolated(u"pack/a.vpak");
  struct Case {
    FailureKind kind;
    std::u16string line;
  } cases[] = {
      {FailureKind::NoAddress, u"This launcher was built without an update server."},
      {FailureKind::Unreachable, u"Cannot reach the update server. Check your internet connection and try again."},
      {FailureKind::ManifestTooLarge, u"The update server sent an oversized reply, so nothing was installed."},
      {FailureKind::ManifestEncoded,
       u"The update server sent a compressed reply that the launcher does not accept, so nothing was installed."},
      {FailureKind::NotSigned, u"The update is not signed by VYR, so nothing was installed."},
      {FailureKind::OlderVersion, u"The update server offered an older version than yours, so nothing was installed."},
      {FailureKind::NoDiskSpace, u"Not enough free disk space: " + Isolated(u"200.0\u00A0MB") + u" needed."},
      {FailureKind::DiskFull, u"The disk is full: " + pack + u" could not be written. Free up some space and try again."},
      {FailureKind::ReadOnly, u"Cannot write " + pack + u": the drive is read-only."},
      {FailureKind::InTheWay, u"Cannot write " + pack + u": a file or folder is in the way."},
      {FailureKind::TooManyOpenFiles, u"Too many files are open to write " + pack + u". Close other programs and try again."},
      {FailureKind::CannotWrite, u"Cannot write " + pack + u". Close the game and try again."},
      {FailureKind::DownloadFailed, u"The download of " + pack + u" failed. Try again."},
      {FailureKind::Damaged, pack + u" arrived damaged. Try again."},
      {FailureKind::Busy, u"Another launcher is already updating the game."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Snapshot s;
    s.phase = Phase::Failed;
    s.failure.kind = c.kind;
    s.failure.subject = u"pack/a.vpak";
    // 200 * 1048576 = 209715200 bytes, shown as 200.0 MB. Subject and bytes are set for all rows,
    // so the sentences without a place for them also show that unused values leave no trace.
    s.failure.bytes = 200u << 20;
    EXPECT_EQ(ComposeStatus(s).statusLine, c.line);
  }
}

// With no manifest to go by, a whole install says why and which patch it can play.
TEST_F(StatusComposition, FailedWithAWholeInstallOffersItsPatch) {
  Snapshot s;
  s.phase = Phase::Failed;
  s.patchVersion = 42;
  s.failure.kind = FailureKind::Unreachable;
  // A known patch version is not enough to offer playing; offlinePlay decides it.
  EXPECT_EQ(ComposeStatus(s).statusLine,
            u"Cannot reach the update server. Check your internet connection and try again.");
  s.offlinePlay = true;
  // For an unreachable server the offer takes the place of the advice to check the connection.
  // Other causes, such as NotSigned below, keep their full sentence and get the offer appended.
  EXPECT_EQ(ComposeStatus(s).statusLine,
            u"Cannot reach the update server. You can play patch " + Isolated(u"42") + u" as installed.");
  s.failure.kind = FailureKind::NotSigned;
  EXPECT_EQ(ComposeStatus(s).statusLine, u"The update is not signed by VYR, so nothing was installed. You can play patch " +
                                             Isolated(u"42") + u" as installed.");
  // The run still counts as failed although the game can be played; ActionStateFor answers Ready
  // for such a Snapshot, so the two must not be derived from each other.
  EXPECT_TRUE(ComposeStatus(s).failed);
}

// A file name far longer than a line is shortened in its middle, where it keeps its
// folder and its own name's end: the sentence around it stays at a readable size.
TEST_F(StatusComposition, ALongFileNameIsShortenedInTheMiddle) {
  const std::u16string longName = u"pack/" + std::u16string(160, u'x') + u"-final.vpak";  // 176 units
  const std::u16string shortened = ShortenMiddle(longName);
  // The ellipsis is one of the 60 units, so 59 units of the name's 176 remain.
  EXPECT_EQ(shortened.size(), 60u);
  EXPECT_EQ(shortened.substr(0, 10), u"pack/xxxxx");
  EXPECT_EQ(shortened.substr(shortened.size() - 11), u"-final.vpak");
  EXPECT_NE(shortened.find(u"\u2026"), std::u16string::npos);
  EXPECT_EQ(ShortenMiddle(u"pack/base.vpak"), u"pack/base.vpak");
  // Exactly 60 units is still within the limit and comes back unchanged.
  EXPECT_EQ(ShortenMiddle(std::u16string(60, u'a')), std::u16string(60, u'a'));
  // A character outside the basic plane at the cut stays whole on its side.
  for (std::size_t at : {20u, 21u, 22u, 23u, 62u, 63u, 64u, 65u}) {
    std::u16string name(100, u'a');
    // The emoji takes two units and replaces two, so the name stays at 100 units and is long
    // enough to be cut for each position.
    name.replace(at, 2, u"\U0001F600");
    const std::u16string cut = ShortenMiddle(name);
    for (std::size_t i = 0; i < cut.size(); ++i) {
      const bool high = cut[i] >= 0xD800 && cut[i] <= 0xDBFF;
      const bool low = cut[i] >= 0xDC00 && cut[i] <= 0xDFFF;
      if (high) {
        // The bounds test comes first so that a high half at the very end fails the expectation
        // instead of reading past the text.
        EXPECT_TRUE(i + 1 < cut.size() && cut[i + 1] >= 0xDC00 && cut[i + 1] <= 0xDFFF) << at;
      }
      if (low) {
        // Catches the other side of the cut, where the kept end would begin with a lone low half.
        // Without i > 0 the index would wrap around at the first unit.
        EXPECT_TRUE(i > 0 && cut[i - 1] >= 0xD800 && cut[i - 1] <= 0xDBFF) << at;
      }
    }
  }
  Snapshot s;
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::DownloadFailed;
  s.failure.subject = longName;
  // Shortening comes before isolating, so the two marks are not counted in the 60 units and cannot
  // be cut away. The detail below follows the same order.
  EXPECT_EQ(ComposeStatus(s).statusLine, u"The download of " + Isolated(shortened) + u" failed. Try again.");
  s.phase = Phase::Checking;
  s.file = longName;
  s.fileIndex = 1;
  s.fileCount = 2;
  EXPECT_EQ(ComposeStatus(s).detail, u"File 1 of 2" + kSep + Isolated(shortened));
}

// The total is left as a new Snapshot has it; 10 bytes done must then give a fraction of 0 and not
// a full or undefined bar.
TEST_F(StatusComposition, NoTotalGivesAnEmptyBarAndZeroPercent) {
  Snapshot s;
  s.phase = Phase::Downloading;
  s.doneBytes = 10;
  const StatusView view = ComposeStatus(s);
  EXPECT_FLOAT_EQ(view.fraction, 0.0f);
  EXPECT_EQ(view.percent, u"0%");
}

TEST_F(StatusComposition, TheFooterShowsTheManifestDateOnceAPatchIsKnown) {
  Snapshot s;
  EXPECT_EQ(ComposeStatus(s).footer, u"Launcher 1.0");
  s.patchVersion = 7;
  s.created = u"2025-03-01 18:30:00";
  // The date is cut to its first 16 units, which drops the seconds: "2025-03-01 18:30:00" becomes
  // "2025-03-01 18:30".
  EXPECT_EQ(ComposeStatus(s).footer, u"Patch " + Isolated(u"2025-03-01 18:30") + kSep + u"Launcher 1.0");
}

TEST_F(StatusComposition, OutsideTextIsIsolatedAndNeverCutInsideASurrogatePair) {
  Snapshot s;
  s.patchVersion = 1;
  s.created = u"2025-03-01 18:3\U0001F600 extra";  // an emoji straddles the 16th unit
  // A plain cut at 16 would keep half of the emoji, so the result stops at 15 units.
  EXPECT_EQ(ComposeStatus(s).footer, u"Patch " + Isolated(u"2025-03-01 18:3") + kSep + u"Launcher 1.0");
  s.phase = Phase::Failed;
  s.failure.kind = FailureKind::NoAddress;  // no {1}: the empty argument adds nothing
  EXPECT_EQ(ComposeStatus(s).statusLine, u"This launcher was built without an update server.");
  // Empty text gets no marks around it, which is what lets an unused argument disappear
  // completely.
  EXPECT_EQ(IsolateData(u""), u"");
}

TEST_F(StatusComposition, TextsFollowTheCurrentLanguageAtOnce) {
  Snapshot s;
  s.phase = Phase::Downloading;
  s.doneBytes = 1048576;
  s.totalBytes = 2097152;
  s.fileIndex = 1;
  s.fileCount = 2;
  SetLanguage(1);
  EXPECT_EQ(ComposeStatus(s).detail, u"1,0\u00A0MB von 2,0\u00A0MB" + kSep + u"Datei 1 von 2");
  // Compared with the catalogue entry and not a literal, so rewording the translation does not
  // break this test.
  EXPECT_EQ(ComposeStatus(s).statusLine, GetTextIn(Text::StatusDownloading, 1));
}

TEST(ActionButton, StateLabelAndClickabilityFollowThePhaseAndTheGameStart) {
  struct Case {
    Phase phase;
    bool gameStarting;
    ActionState state;
    Text label;
    bool clickable;
    // These three have defaults so that most rows can leave them out; a row that sets a later one
    // must also spell out those before it.
    bool paused = false;
    bool offlinePlay = false;
    bool retryBeside = false;
  } cases[] = {
      {Phase::Connecting, false, ActionState::Busy, Text::ButtonUpdating, false},
      {Phase::UpdatingLauncher, false, ActionState::Busy, Text::ButtonUpdating, false},
      {Phase::Checking, false, ActionState::Busy, Text::ButtonUpdating, false},
      {Phase::Downloading, false, ActionState::Pausable, Text::ButtonPause, true},
      {Phase::Downloading, false, ActionState::Paused, Text::ButtonResume, true, true},
      {Phase::Installing, false, ActionState::Busy, Text::ButtonUpdating, false},
      {Phase::Restarting, false, ActionState::Busy, Text::ButtonUpdating, false},
      {Phase::Ready, false, ActionState::Ready, Text::ButtonPlay, true},
      {Phase::Failed, false, ActionState::Failed, Text::ButtonRetry, true},
      // The installed patch may be played as it is: PLAY, with RETRY beside it.
      {Phase::Failed, false, ActionState::Ready, Text::ButtonPlay, true, false, true, true},
      {Phase::Failed, true, ActionState::Starting, Text::ButtonStarting, false, false, true, false},
      {Phase::Ready, true, ActionState::Starting, Text::ButtonStarting, false},
  };
  for (const Case& c : cases) {
    Snapshot s;
    s.phase = c.phase;
    s.paused = c.paused;
    s.offlinePlay = c.offlinePlay;
    // Label and clickability take just this state, while the extra RETRY needs the Snapshot again:
    // PLAY after a failed run and PLAY after a good one are the same state.
    const ActionState state = ActionStateFor(s, c.gameStarting);
    EXPECT_EQ(state, c.state) << static_cast<int>(c.phase);
    EXPECT_EQ(ActionLabel(state), c.label);
    EXPECT_EQ(ActionClickable(state), c.clickable);
    // Once the game is starting, the offer beside the button goes as well, even with offlinePlay
    // set.
    EXPECT_EQ(OffersRetryBesidePlay(s, c.gameStarting), c.retryBeside);
  }
}

TEST(ActionButton, ThePlayPulseRestartsWhenTheRunBecomesReady) {
  EXPECT_FLOAT_EQ(ActionGlowStrength(ActionState::Ready, 10.0, 10.0), 0.5f);
  // About 0.604 seconds after becoming ready the glow reaches full strength. The rounded pi calls
  // for a tolerance.
  EXPECT_NEAR(ActionGlowStrength(ActionState::Ready, 10.0 + 3.14159 / 5.2, 10.0), 1.0f, 1e-5);
  // Taken literally, -1 would mean one second had already passed; it must count as 0 elapsed and
  // give the starting strength.
  EXPECT_FLOAT_EQ(ActionGlowStrength(ActionState::Ready, 0.0, -1.0), 0.5f) << "no Ready seen yet counts from 0";
  // Four seconds after the given start, this state and the two below have fixed strengths.
  EXPECT_FLOAT_EQ(ActionGlowStrength(ActionState::Failed, 5.0, 1.0), 0.3f);
  EXPECT_FLOAT_EQ(ActionGlowStrength(ActionState::Starting, 5.0, 1.0), 0.3f);
  EXPECT_FLOAT_EQ(ActionGlowStrength(ActionState::Busy, 5.0, 1.0), 0.0f);
}

}  // namespace
}  // namespace vyr::patcher
