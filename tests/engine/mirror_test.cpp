// Mirrors: a request that finds one mirror refusing, failing, stalled or without the file
// goes on to the next before it counts as a failed attempt, and the run ends with every
// file installed once, from whichever mirror had it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine_fixture.h"
#include "patch/hex.h"
#include "test_env.h"

namespace vyr::test {
namespace {

using patcher::Phase;

namespace fs = std::filesystem;

class MirrorTest : public EngineTest {
 protected:
  std::string HostOf(const std::u16string& url) {
    const std::string text(url.begin(), url.end());
    const std::size_t start = text.find("://") + 3;
    return text.substr(start, text.find('/', start) - start);
  }

  std::string FileRule(const patch::FileEntry& entry, const std::string& rule) {
    return R"({"path": "/)" + name + "/files/" + patch::ToHex(entry.sha256.data(), 32) + R"(", )" + rule + "}";
  }

  std::vector<std::string> LogStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

  std::size_t LogCount(const std::string& part) {
    std::size_t count = 0;
    for (const std::string& line : LogLines()) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
  }

  // Counts every file the install stage moves into place.
  patcher::UpdaterOptions CountInstalls() {
    patcher::UpdaterOptions options;
    options.beforeMove = [this](const std::u16string& target) { ++installs[std::string(target.begin(), target.end())]; };
    return options;
  }

  std::map<std::string, int> installs;
};

TEST_F(MirrorTest, RefusedAndFailingMirrorsHandTheManifestOnAndTheRunStaysOnTheOneThatAnswered) {
  const patch::FileEntry pack = Serve("pack/a.vpak", Pattern(200000, 1));
  PublishPatch(1, {pack});
  SetFaults(R"([{"path": "/)" + name + R"(/manifest.vyr", "status": 503}])");
  const std::u16string closed = U16(EnvText("VYR_TEST_CLOSED_URL") + name + "/");
  ClearRequests();
  auto updater = MakeMirroredUpdater({closed, siteUrl, nginxSiteUrl}, CountInstalls());
  const patcher::Snapshot s = RunToEnd(*updater);
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), Pattern(200000, 1));
  EXPECT_EQ(installs.size(), 2u);
  for (const auto& [target, count] : installs) EXPECT_EQ(count, 1) << target;

  const std::string nginx = HostOf(nginxSiteUrl);
  EXPECT_EQ(LogStarting(std::string(closed.begin(), closed.end()) + "manifest.vyr?t=").size(), 1u);
  ASSERT_EQ(LogCount("; trying the next mirror"), 2u) << "the files went straight to the mirror that answered";
  EXPECT_EQ(LogStarting("manifest 1 ok, 2 files, from " + nginx).size(), 1u);
  EXPECT_TRUE(LogHas("files from " + nginx + ": 2"));
  EXPECT_EQ(LogStarting("download ").size(), 0u) << "no failed attempt";
  // The failing mirror was asked for the manifest once and for nothing else.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].target.rfind("manifest.vyr?t=", 0), 0u);
}

// A 404 for one file and then a stall part-way through another on the first mirror: the
// second mirror has the missing file, finishes the stalled one from where the first
// stopped, and serves the rest, the first having failed rather than lacked a file.
TEST_F(MirrorTest, AStallAndAMissingFileOnTheFirstMirrorFinishFromTheSecond) {
  const std::string bigContent = Pattern(3000000, 2);
  const patch::FileEntry big = Serve("pack/big.vpak", bigContent);
  const patch::FileEntry missing = Serve("pack/missing.vpak", Pattern(5000, 3));
  const patch::FileEntry plain = Serve("pack/plain.vpak", Pattern(7000, 4));
  PublishPatch(1, {missing, big, plain});
  SetFaults("[" + FileRule(big, R"("stall_after": 1000000, "stall": 60)") + ", " +
            FileRule(missing, R"("status": 404)") + "]");
  ClearRequests();
  patcher::UpdaterOptions options = CountInstalls();
  options.downloadJobs = 1;
  auto updater = MakeMirroredUpdater({siteUrl, nginxSiteUrl}, options);
  const patcher::Snapshot s = RunToEnd(*updater);
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/big.vpak")), bigContent);
  EXPECT_EQ(ReadFile(Installed("pack/missing.vpak")), Pattern(5000, 3));
  EXPECT_EQ(installs.size(), 4u);
  for (const auto& [target, count] : installs) EXPECT_EQ(count, 1) << target;

  const std::string nginx = HostOf(nginxSiteUrl);
  EXPECT_TRUE(LogHas("pack/big.vpak from " + nginx));
  EXPECT_TRUE(LogHas("pack/missing.vpak from " + nginx));
  EXPECT_TRUE(LogHas("pack/plain.vpak from " + nginx));
  EXPECT_FALSE(LogHas("VyrClient.exe from " + nginx));
  EXPECT_TRUE(LogHas("files from " + HostOf(siteUrl) + ": 1, " + nginx + ": 3"));
  EXPECT_EQ(LogCount("; trying the next mirror"), 2u);
  EXPECT_EQ(LogStarting("download ").size(), 0u) << "moving to a mirror is no failed attempt";
  EXPECT_EQ(LogCount("damaged download"), 0u);
  // The first mirror was asked for each file once, the stalled one from its first byte.
  std::map<std::string, int> asked;
  for (const ServedRequest& r : Requests()) {
    ++asked[r.target];
    if (r.target.rfind("files/", 0) == 0) {
      EXPECT_EQ(r.range, "-") << r.target;
    }
  }
  EXPECT_EQ(asked.size(), 4u) << "the manifest, the client, the missing file and the stalled one";
  for (const auto& [target, count] : asked) EXPECT_EQ(count, 1) << target;

  // Nothing is left to fetch.
  ClearLog();
  ASSERT_EQ(RunOnce().phase, Phase::Ready);
  EXPECT_EQ(LogStarting("downloading ").size(), 0u);
}

// The signed manifest adds a mirror the build never knew; a file missing everywhere still
// fails at once, after one question to each mirror; mirrors that redirect to each other
// end as a failure that says so.
TEST_F(MirrorTest, MirrorsTheManifestListsAndFilesMissingEverywhere) {
  const patch::FileEntry pack = Serve("pack/a.vpak", Pattern(9000, 5));
  PublishPatch(1, {pack}, "mirror " + std::string(nginxSiteUrl.begin(), nginxSiteUrl.end()) + "\n");
  SetFaults("[" + FileRule(pack, R"("status": 404)") + "]");
  patcher::Snapshot s = RunToEnd(*MakeMirroredUpdater({siteUrl}));
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(LogHas("pack/a.vpak from " + HostOf(nginxSiteUrl)));

  const patch::FileEntry gone = Serve("pack/gone.vpak", "gone");
  fs::remove(site / "files" / patch::ToHex(gone.sha256.data(), 32));
  PublishPatch(2, {pack, gone}, "mirror " + std::string(nginxSiteUrl.begin(), nginxSiteUrl.end()) + "\n");
  ClearLog();
  const auto started = std::chrono::steady_clock::now();
  s = RunToEnd(*MakeMirroredUpdater({siteUrl}));
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900)) << "no pause after 404s";
  EXPECT_EQ(LogStarting("download pack/gone.vpak (attempt 1): HTTP 404").size(), 1u);
  EXPECT_EQ(LogStarting("download ").size(), 1u);
  EXPECT_FALSE(fs::exists(Installed("pack/gone.vpak")));

  // Two mirrors that send the manifest's request to each other.
  const std::u16string a = siteUrl + u"a/", b = siteUrl + u"b/";
  SetFaults(R"([{"path": "/)" + name + R"(/a/manifest.vyr", "redirect": ")" + std::string(b.begin(), b.end()) +
            R"(manifest.vyr"}, {"path": "/)" + name + R"(/b/manifest.vyr", "redirect": ")" +
            std::string(a.begin(), a.end()) + R"(manifest.vyr"}])");
  ClearLog();
  s = RunToEnd(*MakeMirroredUpdater({a, b}));
  EXPECT_EQ(s.phase, Phase::Failed);
  EXPECT_EQ(LogCount("manifest.vyr?t="), 2u);
  EXPECT_EQ(LogCount(": too many redirects"), 2u);
}

}  // namespace
}  // namespace vyr::test
