/*
 * Gives each engine test its own install folder and its own site folder under the web root that
 * the test servers share. Patches are published by writing files below that root, and fault rules
 * and the request log are also plain files there, so the fixture steers the servers through the
 * disk alone. SetUp must have filled the paths and addresses before any other method is used. A
 * typical test then serves contents, publishes a signed manifest, runs an updater to its end and
 * looks at the files, requests and log lines left behind.
 */
#include "engine_fixture.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "manifest_signer.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "test_env.h"
#include "platform/patch_log.h"

namespace vyr::test {

namespace fs = std::filesystem;

// The low byte of each xorshift step becomes one byte, so for one seed a shorter pattern is the
// beginning of a longer one.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

std::u16string U16(const fs::path& path) { return path.u16string(); }
// Widens char by char, which is right only for ASCII; UTF-8 text would come out garbled.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

static std::u16string UrlOf(const char* variable, const std::string& name) {
  std::string base = EnvText(variable);
  if (base.empty()) return u"";
  if (base.back() != '/') base += '/';
  return U16(base + name + "/");
}

void EngineTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names, which would turn one folder name and URL
  // segment into several.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  install = ScratchDir("engine/" + name);
  www = EnvPath("VYR_TEST_WWW");
  ASSERT_FALSE(www.empty()) << "run through tests/servers/with-servers";
  site = www / name;
  std::error_code ignored;
  fs::remove_all(site, ignored);
  fs::create_directories(site / "files");
  siteUrl = UrlOf("VYR_TEST_FAULT_URL", name);
  nginxSiteUrl = UrlOf("VYR_TEST_NGINX_URL", name);
  SetFaults("[]");
}

// The rules file is shared by the whole web root, so rules left in it would outlast this test.
void EngineTest::TearDown() { SetFaults("[]"); }

std::string EngineTest::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void EngineTest::WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Writes beside the target and renames, so a request arriving meanwhile finds the old bytes or the
// new ones, never half a file.
void EngineTest::ServeBytes(const std::string& relativePath, const std::string& bytes) {
  fs::path target = site / relativePath;
  fs::path temporary = target;
  temporary += ".tmp";
  WriteFile(temporary, bytes);
  fs::rename(temporary, target);
}

patch::FileEntry EngineTest::Serve(const std::string& path, const std::string& content) {
  patch::FileEntry entry;
  entry.path = path;
  entry.size = content.size();
  patch::Sha256Digest digest{};
  EXPECT_TRUE(patch::Sha256(content.data(), content.size(), digest));
  entry.sha256 = digest;
  // The name comes from the content alone: two paths with equal bytes share one served file.
  ServeBytes("files/" + patch::ToHex(digest.data(), 32), content);
  return entry;
}

std::string EngineTest::Signed(const std::string& text) {
  std::string body, error;
  EXPECT_TRUE(SignManifest(text, body, error)) << error;
  return body;
}

void EngineTest::PublishPatch(std::uint64_t version, std::vector<patch::FileEntry> files,
                              const std::string& extraLines) {
  ServeBytes("manifest.vyr", Signed(PatchText(version, std::move(files), extraLines)));
}

std::string EngineTest::PatchText(std::uint64_t version, std::vector<patch::FileEntry> files,
                                  const std::string& extraLines) {
  bool hasGame = false;
  for (const auto& f : files) hasGame = hasGame || patcher::ToLowerAscii(f.path) == "vyrclient.exe";
  // Goes to the front, so published[0] is then the game program. Its content holds the test's name
  // and so differs between tests.
  if (!hasGame) files.insert(files.begin(), Serve("VyrClient.exe", "game client " + name));
  std::string text = "vyr-patch 1\nversion " + std::to_string(version) + "\ncreated 2026-12-30\n" + extraLines;
  for (const auto& f : files) {
    // Five bytes at maps/m.bin give "file", 64 hex digits, "5" and "maps/m.bin", separated by
    // single spaces.
    text += "file " + patch::ToHex(f.sha256.data(), 32) + " " + std::to_string(f.size) + " " + f.path + "\n";
  }
  published = files;
  return text;
}

void EngineTest::SetFaults(const std::string& json) {
  fs::path rules = www / "_faults.json";
  fs::path temporary = www / "_faults.json.tmp";
  WriteFile(temporary, json);
  fs::rename(temporary, rules);
}

std::vector<ServedRequest> EngineTest::Requests() {
  std::vector<ServedRequest> out;
  std::istringstream lines(ReadFile(www / "_requests.log"));
  std::string line;
  std::string prefix = "/" + name + "/";
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string method, target, range;
    std::getline(fields, method, '\t');
    std::getline(fields, target, '\t');
    std::getline(fields, range, '\t');
    // The log covers the whole web root. The slash ending the prefix keeps out tests whose names
    // merely begin with this one: "/Suite.Name/files/ab" is kept as "files/ab",
    // "/Suite.NameTwo/files/ab" is skipped.
    if (target.rfind(prefix, 0) == 0) out.push_back({target.substr(prefix.size()), range});
  }
  return out;
}

void EngineTest::ClearRequests() {
  // Lines of earlier runs are told apart by position.
  std::ofstream(www / "_requests.log", std::ios::trunc);
}

std::unique_ptr<patcher::Updater> EngineTest::MakeUpdater(bool updated, patcher::UpdaterOptions options) {
  if (options.runningLauncher.empty()) options.runningLauncher = U16(install / "NotALauncher.exe");
  return std::make_unique<patcher::Updater>(U16(install), siteUrl, updated, options);
}

std::unique_ptr<patcher::Updater> EngineTest::MakeMirroredUpdater(std::vector<std::u16string> addresses,
                                                                  patcher::UpdaterOptions options) {
  if (options.runningLauncher.empty()) options.runningLauncher = U16(install / "NotALauncher.exe");
  return std::make_unique<patcher::Updater>(U16(install), std::move(addresses), false, options);
}

patcher::Snapshot EngineTest::RunToEnd(patcher::Updater& updater, bool repair,
                                       const std::function<void(const patcher::Snapshot&)>& watch) {
  updater.Start(repair);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Relies on running being set by the time Start returns; otherwise the loop would end at once
  // with an early snapshot.
  while (updater.running.load()) {
    if (watch) watch(updater.CopySnapshot());
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "run did not end within 90 s";
      // Only asks the run to stop; the loop keeps waiting, so the final snapshot is still taken
      // after the run has ended.
      updater.RequestCancel();
    }
    // A watcher polls more often, to miss fewer short-lived states.
    std::this_thread::sleep_for(std::chrono::milliseconds(watch ? 1 : 5));
  }
  return updater.CopySnapshot();
}

patcher::Snapshot EngineTest::RunOnce(bool repair) {
  // A new updater for each call, so successive runs share only what is on disk.
  auto updater = MakeUpdater();
  return RunToEnd(*updater, repair);
}

std::vector<std::string> EngineTest::LogLines() {
  std::vector<std::string> out;
  std::istringstream lines(ReadFile(install / "data" / "patcher_log.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cuts the 20-character prefix; a shorter line is kept whole.
    out.push_back(line.size() >= 20 ? line.substr(20) : line);
  }
  return out;
}

bool EngineTest::LogHas(const std::string& message) {
  for (const auto& line : LogLines()) {
    if (line == message) return true;
  }
  return false;
}

void EngineTest::ClearLog() {
  std::error_code ignored;
  fs::remove(install / "data" / "patcher_log.txt", ignored);
}

}  // namespace vyr::test
