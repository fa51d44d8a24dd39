// vyr-update killed with SIGKILL at random moments while it downloads and installs a
// multi-file patch, and started again each time, must never leave a listed file
// half-written in place, never lower the recorded patch number, and must end with the
// installation exactly at the published patch.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "nginx_server.h"
#include "test_env.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Manifest path -> file content.
using GameVersion = std::map<std::string, std::string>;

// The launcher's name in the manifest (vyr-publish's default).
const std::string kLauncher = "VyrPatcher.exe";

std::string ReadWhole(const fs::path& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  if (!found) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes patch after patch of a small game from one seed: packs edited (a few bytes
// overwritten or inserted, which the updater rebuilds by chunks from the old pack),
// replaced, removed and added, small files changed, the client and the launcher (which
// the updater swaps in before the game files) now and then.
class GameMaker {
 public:
  explicit GameMaker(std::uint64_t seed) : random_(seed) {}

  GameVersion First() {
    GameVersion game;
    game["VyrClient.exe"] = Bytes(200 * 1024);
    game[kLauncher] = Bytes(300 * 1024);
    for (int i = 0; i < 8; ++i) game[PackName(nextPack_++)] = Bytes(Between(256, 2048) * 1024);
    for (int i = 0; i < 16; ++i) game[MapName(i)] = Bytes(Between(1, 48) * 1024);
    return game;
  }

  GameVersion Next(const GameVersion& previous) {
    GameVersion game = previous;
    int packs = 0;
    for (const auto& [path, content] : previous) packs += IsPack(path) ? 1 : 0;
    for (const auto& [path, content] : previous) {
      double roll = Chance();
      if (IsPack(path)) {
        if (roll < 0.15 && packs > 3) {
          game.erase(path);
          --packs;
        } else if (roll < 0.4) {
          game[path] = Edited(content);
        } else if (roll < 0.55) {
          game[path] = Bytes(Between(256, 2048) * 1024);
        }
      } else if (roll < (path.find('/') == std::string::npos ? 0.25 : 0.3)) {
        game[path] = Bytes(content.size() + Between(0, 4096));
      }
    }
    game[PackName(nextPack_++)] = Bytes(Between(512, 2048) * 1024);
    return game;
  }

  std::uint64_t Between(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random_);
  }
  double Chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

 private:
  static bool IsPack(const std::string& path) { return path.rfind("pack/", 0) == 0; }
  static std::string PackName(int i) { return "pack/p" + std::to_string(100 + i) + ".vpak"; }
  static std::string MapName(int i) { return "maps/m" + std::to_string(100 + i) + ".dat"; }

  // content with one to three stretches of 1 to 16 KiB overwritten, and now and then a
  // few KiB inserted, which shifts everything after them.
  std::string Edited(std::string content) {
    const int edits = static_cast<int>(Between(1, 3));
    for (int e = 0; e < edits; ++e) {
      const std::size_t length = Between(1, 16) * 1024;
      const std::size_t at = Between(0, content.size() - length);
      content.replace(at, length, Bytes(length));
    }
    if (Chance() < 0.5) content.insert(Between(0, content.size()), Bytes(Between(1, 8) * 1024));
    return content;
  }

  std::string Bytes(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t word = random_();
      for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<char>(word >> (8 * k));
    }
    return out;
  }

  std::mt19937_64 random_;
  int nextPack_ = 0;
};

struct Tally {
  int kills = 0;
  int killPointKills = 0;  // at the kill point between a file's flush and its move
  int timedKills = 0;
  int installKills = 0;
  int midInstallSamples = 0;
  int killsWithPartialFiles = 0;
  int starts = 0;
  // The phase vyr-update showed last before each kill, by its first word.
  std::map<std::string, int> killsByPhase;
};

class CrashSafety : public testing::Test {
 protected:
  void SetUp() override {
    publish_ = vyr::test::EnvPath("VYR_PUBLISH");
    update_ = vyr::test::EnvPath("VYR_UPDATE");
    key_ = vyr::test::EnvPath("VYR_TEST_PRIVATE_KEY");
    ASSERT_TRUE(fs::is_regular_file(publish_)) << publish_;
    ASSERT_TRUE(fs::is_regular_file(update_)) << update_;
    ASSERT_TRUE(fs::is_regular_file(key_)) << key_;
    root_ = vyr::test::ScratchDir("crash_safety");
    for (const char* dir : {"server", "install", "nginx"}) fs::create_directories(root_ / dir);
    std::string message;
    ASSERT_TRUE(server_.Start(root_ / "server", root_ / "nginx", "256k", message)) << message;
  }

  fs::path Install() const { return root_ / "install"; }
  fs::path RunOutput() const { return root_ / "vyr-update.out"; }

  // Writes the game folder afresh and publishes it as the given patch number.
  void Publish(const GameVersion& game, std::uint64_t version) {
    const fs::path folder = root_ / "game";
    fs::remove_all(folder);
    for (const auto& [path, content] : game) {
      fs::path file = folder / path;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << content;
    }
    vyr::test::ChildProcess publish;
    std::string message;
    ASSERT_TRUE(publish.Start(publish_,
                              {"publish", "--key", key_.string(), "--version",
                               std::to_string(version), folder.string(),
                               (root_ / "server").string()},
                              root_ / "vyr-publish.out", message))
        << message;
    ASSERT_EQ(publish.Wait(), 0) << "vyr-publish failed; see " << root_ / "vyr-publish.out";
  }

  // The partial-file name the updater gives each listed path: the target, a dot, the
  // first 8 hex digits of its digest and ".part".
  std::map<std::string, fs::path> PartFiles() {
    std::map<std::string, fs::path> parts;
    std::ifstream in(root_ / "server" / "manifest.vyr", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("file ", 0) != 0) continue;
      std::istringstream fields(line.substr(5));
      std::string hex, size, path;
      fields >> hex >> size;
      std::getline(fields, path);
      path.erase(0, path.find_first_not_of(' '));
      while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.pop_back();
      parts[path] = Install() / (path + "." + hex.substr(0, 8) + ".part");
    }
    return parts;
  }

  bool StartUpdate(vyr::test::ChildProcess& child, const std::string& url,
                   const std::vector<std::string>& extra = {}) {
    std::string message;
    std::vector<std::string> arguments = {"--dir", Install().string(), "--url", url};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    bool started = child.Start(update_, arguments, RunOutput(), message);
    EXPECT_TRUE(started) << message;
    return started;
  }

  int RunToEnd(const std::string& url) {
    vyr::test::ChildProcess child;
    if (!StartUpdate(child, url)) return -1;
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (child.Running() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.Signal(SIGKILL);
    return child.Wait();
  }

  std::string Diagnostics() const {
    bool found = false;
    std::string log = ReadWhole(Install() / "data" / "patcher_log.txt", found);
    std::string out = ReadWhole(RunOutput(), found);
    auto tail = [](const std::string& text) {
      return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    };
    return "\n--- end of patcher_log.txt ---\n" + tail(log) + "\n--- end of vyr-update output ---\n" +
           tail(out);
  }

  // First word of the last line vyr-update printed after offset "from" of its output.
  std::string LastPhaseShown(std::uintmax_t from) const {
    bool found = false;
    std::string text = ReadWhole(RunOutput(), found);
    text = from < text.size() ? text.substr(from) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t start = text.find_last_of('\n');
    std::string last = start == std::string::npos ? text : text.substr(start + 1);
    std::string word = last.substr(0, last.find_first_of(" :."));
    return word.empty() ? "(nothing yet)" : word;
  }

  // The patch number in data/patcher_state.txt; 0 when the file is missing or unreadable.
  std::uint64_t StateNumber() const {
    bool found = false;
    std::string text = ReadWhole(Install() / "data" / "patcher_state.txt", found);
    std::size_t at = text.find("version=");
    if (at == std::string::npos) return 0;
    std::uint64_t number = 0;
    for (std::size_t i = at + 8; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return number;
  }

  // Between two kills: every listed file present under its name holds the old or the
  // new content in full, and the recorded patch number did not go down.
  void Sample(const GameVersion& before, const GameVersion& after, const std::string& moment) {
    std::set<std::string> paths;
    for (const auto& entry : before) paths.insert(entry.first);
    for (const auto& entry : after) paths.insert(entry.first);
    int changedNew = 0, changedNotNew = 0;
    for (const std::string& path : paths) {
      const fs::path file = Install() / path;
      std::error_code error;
      auto old = before.find(path);
      auto fresh = after.find(path);
      if (!fs::exists(file, error)) {
        // Replacing a file is one rename over it: a file of both patches never vanishes.
        EXPECT_FALSE(old != before.end() && fresh != after.end())
            << path << " is missing " << moment;
        if (fresh != after.end()) ++changedNotNew;
        continue;
      }
      bool found = false;
      const std::string content = ReadWhole(file, found);
      bool isOld = old != before.end() && content == old->second;
      bool isNew = fresh != after.end() && content == fresh->second;
      EXPECT_TRUE(found && fs::is_regular_file(file) && (isOld || isNew))
          << path << " is neither the old nor the new content (" << content.size()
          << " bytes) " << moment;
      bool changed = old == before.end() || fresh == after.end() || old->second != fresh->second;
      if (changed && fresh != after.end()) (isNew ? changedNew : changedNotNew) += 1;
    }
    if (changedNew > 0 && changedNotNew > 0) ++tally_.midInstallSamples;

    CheckState(moment);
  }

  // The recorded patch number never goes down, not even for a moment.
  bool CheckState(const std::string& moment) {
    std::uint64_t state = StateNumber();
    EXPECT_GE(state, highestState_) << "patcher_state.txt went from " << highestState_ << " to "
                                    << state << " " << moment;
    if (state > highestState_) highestState_ = state;
    return state >= highestState_;
  }

  // The installation holds exactly the listed files with their content, nothing else
  // outside "data", and the state file names the patch.
  void ExpectExactly(const GameVersion& game, std::uint64_t version) {
    std::set<std::string> present;
    for (auto it = fs::recursive_directory_iterator(Install()); it != fs::recursive_directory_iterator();
         ++it) {
      const fs::path relative = fs::relative(it->path(), Install());
      if (it.depth() == 0 && relative == "data") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) present.insert(relative.generic_string());
    }
    std::set<std::string> listed;
    for (const auto& entry : game) listed.insert(entry.first);
    EXPECT_EQ(present, listed) << "files of the installation after patch " << version;
    for (const auto& [path, content] : game) {
      bool found = false;
      EXPECT_TRUE(ReadWhole(Install() / path, found) == content) << path << " after patch " << version;
    }
    EXPECT_EQ(StateNumber(), version);
  }

  // Starts vyr-update again and again, killing it at a random moment each time, until a
  // run ends by itself. Returns false when that run did not end with Ready.
  bool KillUntilDone(GameMaker& random, const GameVersion& before, const GameVersion& after,
                     std::uint64_t version) {
    const std::map<std::string, fs::path> parts = PartFiles();
    std::vector<fs::path> watched;
    for (const auto& [path, content] : after) {
      auto old = before.find(path);
      // The launcher is downloaded as VyrPatcher.new.exe, not as a partial file.
      if (path == kLauncher) continue;
      if (old == before.end() || old->second != content) watched.push_back(parts.at(path));
    }
    // A few kills at random times, anywhere from the manifest to the downloads, then one
    // or two that wait until the first download has been moved into place, to land among
    // the moves of the install; then the run may finish.
    const int timedBudget = static_cast<int>(random.Between(3, 8));
    const int installBudget = static_cast<int>(random.Between(1, 2));
    int timedKills = 0, installKills = 0;
    bool killPointUsed = watched.empty();
    for (int start = 0; start < 80; ++start) {
      ++tally_.starts;
      if (timedKills >= timedBudget && !killPointUsed) {
        // Once per patch, the run kills itself just before the Kth move of its install,
        // with every download flushed and none of the rest yet in place.
        killPointUsed = true;
        const auto move = random.Between(1, watched.size());
        vyr::test::ChildProcess child;
        if (!StartUpdate(child, server_.FastUrl(), {"--kill-before-move", std::to_string(move)})) return false;
        const auto giveUp = Clock::now() + std::chrono::seconds(120);
        while (child.Running() && Clock::now() < giveUp) {
          if (!CheckState("while vyr-update ran to its kill point, patch " + std::to_string(version))) return false;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (child.Running()) {
          child.Signal(SIGKILL);
          child.Wait();
          ADD_FAILURE() << "vyr-update did not reach its kill point within 120 s" << Diagnostics();
          return false;
        }
        const int status = child.Wait();
        Sample(before, after, "after the kill point before move " + std::to_string(move) + ", patch " + std::to_string(version));
        if (HasFailure()) return false;
        if (status == 0) return true;  // fewer moves were left than the kill point's number
        EXPECT_EQ(status, 128 + SIGKILL) << Diagnostics();
        ++tally_.kills;
        ++tally_.killPointKills;
        continue;
      }
      const bool duringInstall = timedKills >= timedBudget;
      const bool letFinish = duringInstall && installKills >= installBudget;
      const auto delay = duringInstall ? std::chrono::microseconds(random.Between(0, 500))
                                       : std::chrono::microseconds(random.Between(20, 700) * 1000);
      std::error_code sizeError;
      const std::uintmax_t outputBefore = fs::exists(RunOutput()) ? fs::file_size(RunOutput(), sizeError) : 0;
      vyr::test::ChildProcess child;
      // Throttled while kills may fall at any time; at full speed when only the install
      // is waited for.
      if (!StartUpdate(child, duringInstall ? server_.FastUrl() : server_.SlowUrl())) return false;
      const auto started = Clock::now();
      const auto giveUp = started + std::chrono::seconds(120);
      std::set<fs::path> seen;
      Clock::time_point killAt = duringInstall ? Clock::time_point::max() : started + delay;
      while (child.Running() && Clock::now() < killAt && Clock::now() < giveUp) {
        if (!CheckState("while vyr-update ran, patch " + std::to_string(version))) return false;
        if (duringInstall && !letFinish && killAt == Clock::time_point::max()) {
          for (const fs::path& part : watched) {
            std::error_code error;
            bool exists = fs::exists(part, error);
            if (exists) seen.insert(part);
            else if (seen.count(part)) killAt = Clock::now() + delay;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      if (!child.Running()) {
        int status = child.Wait();
        Sample(before, after, "after a run that ended by itself");
        if (status == 0) return true;
        ADD_FAILURE() << "vyr-update ended with " << status << " after " << tally_.kills
                      << " kills" << Diagnostics();
        return false;
      }
      if (Clock::now() >= giveUp) {
        ADD_FAILURE() << "vyr-update still running after 120 s" << Diagnostics();
        return false;
      }
      child.Signal(SIGKILL);
      child.Wait();
      ++tally_.kills;
      ++(duringInstall ? tally_.installKills : tally_.timedKills);
      ++(duringInstall ? installKills : timedKills);
      for (const fs::path& part : watched) {
        std::error_code error;
        if (fs::exists(part, error)) {
          ++tally_.killsWithPartialFiles;
          break;
        }
      }
      ++tally_.killsByPhase[LastPhaseShown(outputBefore)];
      std::ostringstream moment;
      moment << "after kill " << tally_.kills << " ("
             << (duringInstall ? "install" : "timed") << ", "
             << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()
             << " ms after start, patch " << version << ")";
      Sample(before, after, moment.str());
      if (HasFailure()) return false;
    }
    ADD_FAILURE() << "patch " << version << " was not installed after 80 starts" << Diagnostics();
    return false;
  }

  fs::path publish_, update_, key_, root_;
  vyr::test::NginxServer server_;
  Tally tally_;
  std::uint64_t highestState_ = 0;
};

TEST_F(CrashSafety, KilledAtRandomMomentsEndsExactlyAtThePublishedPatch) {
  std::uint64_t seed = std::random_device{}();
  const std::string given = vyr::test::EnvText("VYR_CRASH_SEED");
  if (!given.empty()) seed = std::stoull(given);
  std::cout << "crash test seed " << seed << " (VYR_CRASH_SEED=" << seed << " repeats it)"
            << std::endl;
  RecordProperty("seed", std::to_string(seed));
  GameMaker maker(seed);

  GameVersion current = maker.First();
  Publish(current, 1);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(RunToEnd(server_.FastUrl()), 0) << Diagnostics();
  ExpectExactly(current, 1);
  highestState_ = 1;

  std::uint64_t version = 1;
  while ((tally_.kills < 24 || tally_.installKills < 4) && version < 12 && !HasFailure()) {
    GameVersion next = maker.Next(current);
    ++version;
    Publish(next, version);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(KillUntilDone(maker, current, next, version));
    ExpectExactly(next, version);
    current = std::move(next);
  }

  std::cout << "patches 2 to " << version << ": " << tally_.starts << " starts, " << tally_.kills
            << " kills (" << tally_.timedKills << " at random times, " << tally_.installKills
            << " after the first move of an install, " << tally_.killPointKills
            << " at the kill point between a flush and its move); " << tally_.killsWithPartialFiles
            << " kills left partial files, " << tally_.midInstallSamples
            << " caught an install half done" << std::endl;
  std::cout << "last phase shown before each kill:";
  for (const auto& [phase, count] : tally_.killsByPhase) std::cout << " " << phase << " " << count;
  std::cout << std::endl;
  // Some of those updates rebuilt packs by chunks (and some of the kills fell in them).
  bool found = false;
  const std::string log = ReadWhole(Install() / "data" / "patcher_log.txt", found);
  std::size_t rebuilt = 0;
  for (std::size_t at = log.find(" rebuilt by chunks: "); at != std::string::npos;
       at = log.find(" rebuilt by chunks: ", at + 1)) {
    ++rebuilt;
  }
  std::cout << rebuilt << " packs rebuilt by chunks (in the log's last 512 KiB)" << std::endl;
  EXPECT_GE(tally_.kills, 20);
  EXPECT_GE(tally_.installKills, 4);
  EXPECT_GE(tally_.killPointKills, 1);
  EXPECT_GE(rebuilt, 1u);
}

}  // namespace
