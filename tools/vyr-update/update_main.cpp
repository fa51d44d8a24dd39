// vyr-update: one update run of the engine in a folder, shown on the console. Exit status
// 0 at Ready (and for --help and --version), 1 at Failed (3 to 7 for a manifest a trust
// rule refused), 130 when interrupted, 2 for a wrong command line.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/install_layout.h"
#include "tools/vyr-update/console.h"
#include "tools/vyr-update/progress_view.h"
#include "tools/vyr-update/refusal.h"
#include "tools/vyr-update/rate_text.h"
#include "platform/folder_lock.h"
#include "updater/local_files.h"
#include "updater/updater.h"
#include "vyr/build_config.h"

namespace vyr::update_tool {

using patcher::IsDigit;
using patcher::Phase;
using patcher::Snapshot;

namespace {

constexpr char16_t kUsage[] =
    u"usage: vyr-update --dir INSTALL_DIR --url ADDRESS [options]\n"
    u"Brings the game in INSTALL_DIR up to date from the update server at ADDRESS.\n"
    u"  --url ADDRESS       more of them are mirrors, tried in the order given\n"
    u"  --repair            hash every file again instead of trusting the check cache\n"
    u"  --jobs N            download up to N files at once (1 to 64, default 4)\n"
    u"  --limit-rate RATE   keep all downloads together under RATE bytes per second;\n"
    u"                      K, M and G suffixes as curl takes them (500K, 2M); 0: no limit\n"
    u"  --quiet             print nothing but errors\n"
    u"  --progress=json     print progress as one JSON object a line on standard output:\n"
    u"                      phase, bytes, total, rate (bytes per second), file\n"
    u"  --help              print this and exit\n"
    u"  --version           print the version and exit\n"
    u"While it downloads, p or the space bar pauses and resumes on a terminal; SIGUSR1\n"
    u"pauses and SIGUSR2 resumes (POSIX). Each partial file goes on from where it stopped.\n"
    u"Exit status: 0 up to date, 1 failed, 2 wrong command line, 130 interrupted; a manifest\n"
    u"refused by a trust rule: 3 signature, 4 certified key, 5 signing-key serial,\n"
    u"6 signing statement, 7 expiry.\n";
constexpr int kMaxJobs = 64;

struct Options {
  std::u16string dir;
  std::vector<std::u16string> urls;
  bool repair = false;
  int jobs = 0;
  std::uint64_t rateLimit = 0;
  bool quiet = false;
  bool json = false;
  bool help = false;
  bool version = false;
  // For the crash test only: the process kills itself just before the Nth file of an
  // install is moved into place (after it was flushed), as a power cut there would.
  int killBeforeMove = 0;
};

// A whole number from 1 to most, or 0.
int SmallNumber(const std::u16string& text, int most) {
  if (text.empty() || text.size() > 6) return 0;
  int value = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) return 0;
    value = value * 10 + (c - u'0');
  }
  return value <= most ? value : 0;
}

// False with problem set (one line naming the argument) for a wrong command line.
bool ParseOptions(const std::vector<std::u16string>& args, Options& options, std::u16string& problem) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == u"--help" || arg == u"-h") {
      options.help = true;
    } else if (arg == u"--version") {
      options.version = true;
    } else if (arg == u"--repair") {
      options.repair = true;
    } else if (arg == u"--quiet" || arg == u"-q") {
      options.quiet = true;
    } else if (arg == u"--progress=json") {
      options.json = true;
    } else if (arg == u"--limit-rate" && hasValue) {
      if (!ParseRate(args[++i], options.rateLimit)) {
        problem = u"--limit-rate takes a speed such as 500K or 2M, not \"" + args[i] + u"\"";
        return false;
      }
    } else if (arg == u"--jobs" && hasValue) {
      options.jobs = SmallNumber(args[++i], kMaxJobs);
      if (options.jobs == 0) {
        problem = u"--jobs takes a number from 1 to 64, not \"" + args[i] + u"\"";
        return false;
      }
    } else if (arg == u"--kill-before-move" && hasValue) {
      options.killBeforeMove = SmallNumber(args[++i], 1000000);
      if (options.killBeforeMove == 0) {
        problem = u"--kill-before-move takes a number";
        return false;
      }
    } else if (arg == u"--dir" && hasValue) {
      options.dir = args[++i];
    } else if (arg == u"--url" && hasValue && !args[i + 1].empty()) {
      options.urls.push_back(args[++i]);
    } else {
      problem = arg == u"--dir" || arg == u"--url" || arg == u"--jobs" || arg == u"--limit-rate"
                    ? arg + u" needs a value"
                    : u"unknown option " + arg;
      return false;
    }
  }
  if (options.help || options.version || (!options.dir.empty() && !options.urls.empty())) return true;
  problem = u"--dir and --url are both needed";
  return false;
}

// How the snapshots of a run are shown.
enum class ViewMode {
  Terminal,  // one updating line
  Lines,     // one plain line per phase and per file, for logs
  Json,      // one JSON object a line, for scripts
  Quiet,     // nothing
};

// Shows the snapshots of one run as they change.
class RunView {
 public:
  explicit RunView(ViewMode mode) : mode(mode) {}

  // How often the loop offers a snapshot; the end of a run is offered at once anyway.
  std::chrono::milliseconds Interval() const {
    return std::chrono::milliseconds(mode == ViewMode::Terminal ? 100 : 20);
  }

  void Show(const Snapshot& s, bool last) {
    const bool changed = !started || s.phase != lastPhase || s.fileIndex != lastIndex || s.file != lastFile ||
                         s.paused != lastPaused || s.retryAttempt != lastRetry;
    switch (mode) {
      case ViewMode::Terminal: ShowOnTerminal(s); break;
      case ViewMode::Lines:
        if (changed) WriteOut(PlainLine(s) + u"\n");
        break;
      case ViewMode::Json: {
        // Every change of phase or file, and the bytes at most ten times a second.
        const auto now = std::chrono::steady_clock::now();
        const bool moved = s.doneBytes != lastBytes || s.totalBytes != lastTotal;
        if (changed || last || (moved && now - lastJson >= std::chrono::milliseconds(100))) {
          WriteOut(JsonLine(s) + u"\n");
          lastJson = now;
          lastBytes = s.doneBytes;
          lastTotal = s.totalBytes;
        }
        break;
      }
      case ViewMode::Quiet: break;
    }
    started = true;
    lastPhase = s.phase;
    lastIndex = s.fileIndex;
    lastFile = s.file;
    lastPaused = s.paused;
    lastRetry = s.retryAttempt;
  }

  void End() {
    if (mode == ViewMode::Terminal && started) WriteOut(u"\n");
    started = false;
    shownLength = 0;
  }

 private:
  void ShowOnTerminal(const Snapshot& s) {
    if (started && s.phase != lastPhase) WriteOut(u"\n");
    int width = TerminalWidth() - 1;
    std::u16string line;
    for (int bar : {30, 20, 10, 0}) {
      line = ProgressLine(s, bar);
      if (static_cast<int>(line.size()) <= width) break;
    }
    if (static_cast<int>(line.size()) > width && width > 0) line.resize(static_cast<std::size_t>(width));
    std::u16string padding;
    if (line.size() < shownLength) padding.assign(shownLength - line.size(), u' ');
    WriteOut(u"\r" + line + padding);
    shownLength = line.size();
  }

  static std::u16string PlainLine(const Snapshot& s) {
    std::u16string line = PhaseText(s);
    if ((s.phase == Phase::Checking || s.phase == Phase::Downloading) && !s.file.empty()) {
      line += u": " + s.file + u" (file " + patcher::Decimal(static_cast<std::uint64_t>(s.fileIndex)) + u" of " +
              patcher::Decimal(static_cast<std::uint64_t>(s.fileCount)) + u")";
    }
    return line;
  }

  ViewMode mode;
  bool started = false;
  Phase lastPhase = Phase::Connecting;
  std::int32_t lastIndex = 0;
  std::u16string lastFile;
  bool lastPaused = false;
  std::int32_t lastRetry = 0;
  std::size_t shownLength = 0;
  std::chrono::steady_clock::time_point lastJson;
  std::uint64_t lastBytes = 0;
  std::uint64_t lastTotal = 0;
};

}  // namespace

int UpdateMain(const std::vector<std::u16string>& args) {
  Options options;
  std::u16string problem;
  if (!ParseOptions(args, options, problem)) {
    WriteError(u"vyr-update: " + problem + u"\n" + kUsage);
    return 2;
  }
  if (options.help) {
    WriteOut(kUsage);
    return 0;
  }
  if (options.version) {
    WriteOut(u"vyr-update " + patcher::Ascii16(build::kVersion) + u"\n");
    return 0;
  }
  std::u16string dir = AbsoluteFolder(options.dir);
  // The window and this tool never update one folder at once.
  patcher::FolderLock lock;
  std::string lockError;
  switch (lock.Take(dir, 0, lockError)) {
    case patcher::FolderLock::Result::Taken:
      break;
    case patcher::FolderLock::Result::HeldElsewhere: {
      patcher::Failure busy;
      busy.kind = patcher::FailureKind::Busy;
      WriteError(u"error: " + FailureText(busy) +
                 u"\nanother update is running in this folder (the launcher or vyr-update); "
                 u"try again once it has finished\n");
      return 1;
    }
    case patcher::FolderLock::Result::Failed:
      WriteError(u"error: cannot lock the folder for the update: " + patcher::ToUtf16(lockError) + u"\n");
      return 1;
  }
  CatchInterrupt();
  WatchPauseControls();
  struct ConsoleGuard {
    ~ConsoleGuard() { RestoreConsole(); }
  } consoleGuard;
  const std::u16string logPath = patcher::LogFilePath(dir);

  const ViewMode mode = options.json    ? ViewMode::Json
                        : options.quiet ? ViewMode::Quiet
                        : OutputIsTerminal() ? ViewMode::Terminal
                                             : ViewMode::Lines;
  RunView view(mode);
  bool updated = false;
  bool paused = false;  // as the player last asked, across the restart after a self-update
  for (;;) {
    patcher::UpdaterOptions engineOptions;
    engineOptions.launcherFromManifest = true;
    engineOptions.downloadJobs = options.jobs;
    engineOptions.rateLimit = options.rateLimit;
    if (options.killBeforeMove > 0) {
      engineOptions.beforeMove = [moves = 0, at = options.killBeforeMove](const std::u16string&) mutable {
        if (++moves == at) KillSelf();
      };
    }
    // Names are appended to the addresses as they stand; the engine adds a missing "/".
    patcher::Updater updater(dir, options.urls, updated, engineOptions);
    updater.Start(options.repair);
    if (paused) updater.Pause();
    bool cancelled = false;
    Snapshot s = updater.CopySnapshot();
    // The view is redrawn at its own pace, but the end of the run is seen within a
    // millisecond: a short run should not wait out a redraw interval.
    const auto showEvery = view.Interval();
    auto nextShow = std::chrono::steady_clock::now();
    for (;;) {
      if (Interrupted() && !cancelled) {
        updater.RequestCancel();
        cancelled = true;
      }
      const PauseAsk ask = TakePauseAsk();
      if (ask != PauseAsk::None) {
        paused = ask == PauseAsk::Toggle ? !paused : ask == PauseAsk::Pause;
        paused ? updater.Pause() : updater.Resume();
      }
      const bool done = !updater.running.load();
      const auto now = std::chrono::steady_clock::now();
      if (done || now >= nextShow) {
        s = updater.CopySnapshot();
        view.Show(s, done);
        nextShow = now + showEvery;
      }
      if (done) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    view.End();
    if (cancelled || Interrupted()) {
      WriteError(u"interrupted; the next run goes on from here\n");
      return 130;
    }
    switch (s.phase) {
      case Phase::Ready:
        if (mode == ViewMode::Terminal || mode == ViewMode::Lines) WriteOut(u"log: " + logPath + u"\n");
        return 0;
      case Phase::Restarting:
        // Where the window would start the new launcher, the next run goes on with it.
        updated = true;
        continue;
      case Phase::Failed: {
        WriteError(u"error: " + FailureText(s) + u"\n");
        // A refusal by a trust rule names the rule and what broke it, and exits with its
        // own status.
        const Refusal refusal = RefusalOf(s.failure.kind);
        if (refusal.rule) {
          WriteError(u"refused by the " + std::u16string(refusal.rule) + u" rule: " + s.failure.detail + u"\n");
        }
        if (s.offlinePlay) {
          WriteError(u"the installed patch " + patcher::Decimal(s.patchVersion) +
                     u" is whole: the game can be played as it is\n");
        }
        WriteError(u"log: " + logPath + u"\n");
        return refusal.exitCode;
      }
      default:
        WriteError(u"error: the run stopped early\nlog: " + logPath + u"\n");
        return 1;
    }
  }
}

}  // namespace vyr::update_tool
