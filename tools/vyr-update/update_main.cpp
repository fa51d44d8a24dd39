// vyr-update --dir INSTALL_DIR --url ADDRESS [--url ADDRESS]... [--repair] [--jobs N]: one update
// run of the engine in that folder, shown on the console. Exit status 0 at Ready, 1 at Failed, 130 when
// interrupted, 2 for a wrong command line.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/install_layout.h"
#include "tools/vyr-update/console.h"
#include "tools/vyr-update/progress_view.h"
#include "updater/engine_text.h"
#include "updater/folder_lock.h"
#include "updater/local_files.h"
#include "updater/updater.h"

namespace vyr::update_tool {

using patcher::Phase;
using patcher::Snapshot;

namespace {

constexpr char16_t kUsage[] =
    u"usage: vyr-update --dir INSTALL_DIR --url ADDRESS [--url ADDRESS]... [--repair] [--jobs N]\n"
    u"  --url     an update address; more of them are mirrors, tried in the order given\n"
    u"  --jobs N  download up to N files at once (1 to 64, default 4; 1: one after the other)\n";
constexpr int kMaxJobs = 64;

struct Options {
  std::u16string dir;
  std::vector<std::u16string> urls;
  bool repair = false;
  int jobs = 0;
  // For the crash test only: the process kills itself just before the Nth file of an
  // install is moved into place (after it was flushed), as a power cut there would.
  int killBeforeMove = 0;
};

// A whole number from 1 to most, or 0.
int SmallNumber(const std::u16string& text, int most) {
  if (text.empty() || text.size() > 6) return 0;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value <= most ? value : 0;
}

bool ParseOptions(const std::vector<std::u16string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (arg == u"--repair") {
      options.repair = true;
    } else if (arg == u"--jobs" && i + 1 < args.size()) {
      options.jobs = SmallNumber(args[++i], kMaxJobs);
      if (options.jobs == 0) return false;
    } else if (arg == u"--kill-before-move" && i + 1 < args.size()) {
      options.killBeforeMove = SmallNumber(args[++i], 1000000);
      if (options.killBeforeMove == 0) return false;
    } else if (arg == u"--dir" && i + 1 < args.size()) {
      options.dir = args[++i];
    } else if (arg == u"--url" && i + 1 < args.size() && !args[i + 1].empty()) {
      options.urls.push_back(args[++i]);
    } else {
      return false;
    }
  }
  return !options.dir.empty() && !options.urls.empty();
}

// Shows the snapshots of one run as they change: one updating line on a terminal, plain
// lines (one per phase and per file) otherwise.
class RunView {
 public:
  explicit RunView(bool terminal) : terminal(terminal) {}

  void Show(const Snapshot& s) {
    if (terminal) {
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
    } else if (!started || s.phase != lastPhase || s.fileIndex != lastIndex || s.file != lastFile) {
      std::u16string line = PhaseText(s);
      if ((s.phase == Phase::Checking || s.phase == Phase::Downloading) && !s.file.empty()) {
        line += u": " + s.file + u" (file " + patcher::Decimal(static_cast<std::uint64_t>(s.fileIndex)) + u" of " +
                patcher::Decimal(static_cast<std::uint64_t>(s.fileCount)) + u")";
      }
      WriteOut(line + u"\n");
    }
    started = true;
    lastPhase = s.phase;
    lastIndex = s.fileIndex;
    lastFile = s.file;
  }

  void End() {
    if (terminal && started) WriteOut(u"\n");
    started = false;
    shownLength = 0;
  }

 private:
  bool terminal;
  bool started = false;
  Phase lastPhase = Phase::Connecting;
  std::int32_t lastIndex = 0;
  std::u16string lastFile;
  std::size_t shownLength = 0;
};

}  // namespace

int UpdateMain(const std::vector<std::u16string>& args) {
  Options options;
  if (!ParseOptions(args, options)) {
    WriteError(kUsage);
    return 2;
  }
  std::u16string dir = AbsoluteFolder(options.dir);
  // The window and this tool never update one folder at once.
  patcher::FolderLock lock;
  std::string lockError;
  switch (lock.Take(dir, 0, lockError)) {
    case patcher::FolderLock::Result::Taken:
      break;
    case patcher::FolderLock::Result::HeldElsewhere:
      WriteError(u"error: another update is running in this folder (the launcher or vyr-update); "
                 u"try again once it has finished\n");
      return 1;
    case patcher::FolderLock::Result::Failed:
      WriteError(u"error: cannot lock the folder for the update: " + patcher::ToUtf16(lockError) + u"\n");
      return 1;
  }
  CatchInterrupt();
  const std::u16string logPath = patcher::LogFilePath(dir);

  bool terminal = OutputIsTerminal();
  RunView view(terminal);
  bool updated = false;
  for (;;) {
    patcher::UpdaterOptions engineOptions;
    engineOptions.launcherFromManifest = true;
    engineOptions.downloadJobs = options.jobs;
    if (options.killBeforeMove > 0) {
      engineOptions.beforeMove = [moves = 0, at = options.killBeforeMove](const std::u16string&) mutable {
        if (++moves == at) KillSelf();
      };
    }
    // Names are appended to the addresses as they stand; the engine adds a missing "/".
    patcher::Updater updater(dir, options.urls, updated, engineOptions);
    updater.Start(options.repair);
    bool cancelled = false;
    Snapshot s = updater.CopySnapshot();
    // The view is redrawn at its own pace, but the end of the run is seen within a
    // millisecond: a short run should not wait out a redraw interval.
    const auto showEvery = std::chrono::milliseconds(terminal ? 100 : 20);
    auto nextShow = std::chrono::steady_clock::now();
    for (;;) {
      if (Interrupted() && !cancelled) {
        updater.RequestCancel();
        cancelled = true;
      }
      const bool done = !updater.running.load();
      const auto now = std::chrono::steady_clock::now();
      if (done || now >= nextShow) {
        s = updater.CopySnapshot();
        view.Show(s);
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
        WriteOut(u"log: " + logPath + u"\n");
        return 0;
      case Phase::Restarting:
        // Where the window would start the new launcher, the next run goes on with it.
        updated = true;
        continue;
      case Phase::Failed:
        WriteError(u"error: " + FailureText(s) + u"\nlog: " + logPath + u"\n");
        return 1;
      default:
        WriteError(u"error: the run stopped early\nlog: " + logPath + u"\n");
        return 1;
    }
  }
}

}  // namespace vyr::update_tool
