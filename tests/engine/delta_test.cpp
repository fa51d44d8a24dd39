// Updates by chunks: manifests that name chunk indexes, and what the engine fetches and
// reuses for them, against the fault server on loopback. Bytes fetched are counted from
// the fault server's own request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "test_env.h"

namespace vyr::test {
namespace {

using patcher::Phase;
namespace fs = std::filesystem;

std::string Edited(std::string content, std::size_t at, const std::string& bytes, bool insert) {
  if (insert) return content.insert(at, bytes);
  return content.replace(at, bytes.size(), bytes);
}

class DeltaTest : public EngineTest {
 protected:
  // Serves a file and its chunk index; the manifest line naming the index goes to
  // chunkLines. index (optional) replaces the true index's bytes.
  patch::FileEntry ServeIndexed(const std::string& path, const std::string& content, std::string* index = nullptr) {
    patch::FileEntry entry = Serve(path, content);
    patch::ChunkIndexBuilder builder;
    builder.Add(content.data(), content.size());
    std::string bytes;
    EXPECT_TRUE(builder.Finish(entry.sha256, bytes));
    if (index != nullptr) {
      if (index->empty()) {
        *index = bytes;
      } else {
        bytes = *index;
      }
    }
    const patch::FileEntry served = Serve("index-of-" + path, bytes);
    chunkLines += "chunks " + patch::ToHex(served.sha256.data(), 32) + " " + std::to_string(bytes.size()) + " " +
                  path + "\n";
    return entry;
  }

  // Publishes a version: the client, and the packs given (indexed unless plain).
  void Publish(std::uint64_t version, const std::vector<patch::FileEntry>& files) {
    PublishPatch(version, files, chunkLines);
    chunkLines.clear();
  }

  std::string BlobOf(const patch::FileEntry& entry) { return "files/" + patch::ToHex(entry.sha256.data(), 32); }

  // The requests for a file's blob since the log was cleared.
  std::vector<ServedRequest> RequestsFor(const patch::FileEntry& entry) {
    std::vector<ServedRequest> out;
    for (const ServedRequest& r : Requests()) {
      if (r.target == BlobOf(entry)) out.push_back(r);
    }
    return out;
  }

  // Bytes asked for by ranges ("bytes=A-B"), and whether any request was for the whole file.
  std::uint64_t RangedBytes(const std::vector<ServedRequest>& requests, bool& whole) {
    std::uint64_t total = 0;
    whole = false;
    for (const ServedRequest& r : requests) {
      unsigned long long first = 0, last = 0;
      if (std::sscanf(r.range.c_str(), "bytes=%llu-%llu", &first, &last) == 2) {
        total += last - first + 1;
      } else {
        whole = true;
      }
    }
    return total;
  }

  bool LogHasStart(const std::string& prefix) {
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  patcher::Snapshot Run(bool repair = false, int jobs = 0) {
    patcher::UpdaterOptions options;
    options.downloadJobs = jobs;
    auto updater = MakeUpdater(false, options);
    return RunToEnd(*updater, repair, [&](const patcher::Snapshot& now) {
      if (now.phase == Phase::Checking) sawChecking = true;
      if (now.phase == Phase::Downloading && now.totalBytes > largestTotal) largestTotal = now.totalBytes;
    });
  }

  std::string chunkLines;
  bool sawChecking = false;
  std::uint64_t largestTotal = 0;
};

TEST_F(DeltaTest, ManifestWithChunkLinesInstallsTheSameFiles) {
  const std::string big = Pattern(3 << 20, 1);
  const patch::FileEntry a = ServeIndexed("pack/a.vpak", big);
  const patch::FileEntry b = Serve("pack/b.vpak", "small pack");
  // Lines no launcher can use are no reason to refuse the patch either.
  PublishPatch(1, {a, b}, chunkLines + "chunks " + std::string(64, 'e') + " 100 pack/none.vpak\nchunks zz\n");
  ClearRequests();
  const patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), big);
  EXPECT_EQ(ReadFile(Installed("pack/b.vpak")), "small pack");
  // A fresh install has nothing to build on: the files come whole, no index is fetched.
  bool whole = false;
  EXPECT_EQ(RangedBytes(RequestsFor(a), whole), 0u);
  EXPECT_TRUE(whole);
  for (const ServedRequest& r : Requests()) EXPECT_EQ(r.target.find("index-of"), std::string::npos) << r.target;
}

TEST_F(DeltaTest, UpdateFetchesOnlyTheChangedChunksAndKeepsTheIndexForTheNext) {
  const std::string v1 = Pattern(3 << 20, 2);
  Publish(1, {ServeIndexed("pack/a.vpak", v1)});
  ASSERT_EQ(Run().phase, Phase::Ready);

  // An overwrite and an insertion that shifts everything after it. The install came from
  // a whole download (as from a launcher without chunks): the old file is read for its
  // chunks, shown as checking.
  const std::string v2 = Edited(Edited(v1, 1000000, Pattern(4096, 3), false), 2000000, Pattern(100, 4), true);
  const patch::FileEntry a2 = ServeIndexed("pack/a.vpak", v2);
  Publish(2, {a2});
  ClearRequests();
  ClearLog();
  largestTotal = 0;
  const patcher::Snapshot s = Run();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == v2);
  bool whole = false;
  const std::uint64_t ranged = RangedBytes(RequestsFor(a2), whole);
  EXPECT_FALSE(whole);
  // Each change costs the chunks around it: at most two of the largest each.
  EXPECT_GT(ranged, 4096u);
  EXPECT_LE(ranged, 4096u + 100u + 4 * patch::kDefaultChunkParams.max);
  EXPECT_TRUE(sawChecking);
  // The progress counts what travels, not the file's 3 MiB.
  EXPECT_EQ(largestTotal, ranged);
  EXPECT_TRUE(LogHasStart("pack/a.vpak rebuilt by chunks: " + std::to_string(v2.size() - ranged) +
                          " bytes reused from local files, " + std::to_string(ranged) + " bytes fetched"))
      << "log per file";
  EXPECT_TRUE(fs::exists(install / "data" / "chunks" / patch::ToHex(a2.sha256.data(), 32)));

  // The next update knows the installed file's chunks from its stored index: no reading.
  const std::string v3 = Edited(v2, 500000, Pattern(2000, 5), false);
  const patch::FileEntry a3 = ServeIndexed("pack/a.vpak", v3);
  Publish(3, {a3});
  ClearRequests();
  sawChecking = false;
  ASSERT_EQ(Run().phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == v3);
  EXPECT_FALSE(sawChecking);
  EXPECT_LE(RangedBytes(RequestsFor(a3), whole), 2000u + 2 * patch::kDefaultChunkParams.max);
  EXPECT_FALSE(whole);
  // Only the installed files' indexes stay.
  std::vector<std::string> stored;
  for (const auto& e : fs::directory_iterator(install / "data" / "chunks")) stored.push_back(e.path().filename().string());
  EXPECT_EQ(stored, std::vector<std::string>{patch::ToHex(a3.sha256.data(), 32)});
}

TEST_F(DeltaTest, MovedPackIsCopiedAndAMovedAndChangedOneRebuiltFromIt) {
  const std::string pack = Pattern(2 << 20, 6);
  Publish(1, {ServeIndexed("pack/a.vpak", pack)});
  ASSERT_EQ(Run().phase, Phase::Ready);

  const patch::FileEntry b = Serve("pack/b.vpak", pack);  // a's content, renamed
  // Edited, and with new bytes added twice: the second time they are copied from where
  // the rebuild wrote them the first time.
  const std::string fresh = Pattern(400000, 15);
  const std::string changed = Edited(pack, 700000, Pattern(3000, 7), false) + fresh + fresh;
  const patch::FileEntry c = ServeIndexed("pack/c.vpak", changed);
  Publish(2, {b, c});
  ClearRequests();
  ASSERT_EQ(Run().phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/b.vpak")) == pack);
  EXPECT_TRUE(ReadFile(Installed("pack/c.vpak")) == changed);
  EXPECT_FALSE(fs::exists(Installed("pack/a.vpak"))) << "the old pack is removed after both are in place";
  EXPECT_TRUE(RequestsFor(b).empty()) << "copied, not fetched";
  bool whole = false;
  const std::uint64_t ranged = RangedBytes(RequestsFor(c), whole);
  EXPECT_GE(ranged, fresh.size());
  EXPECT_LE(ranged, 3000u + fresh.size() + 3 * patch::kDefaultChunkParams.max) << "the repeat was fetched again";
  EXPECT_FALSE(whole);
  EXPECT_TRUE(LogHas("pack/b.vpak: the same content is on this machine as pack/a.vpak, copying it"));
}

TEST_F(DeltaTest, DamagedPackIsRepairedByChunk) {
  const std::string pack = Pattern(3 << 20, 8);
  const patch::FileEntry a = ServeIndexed("pack/a.vpak", pack);
  Publish(1, {a});
  ASSERT_EQ(Run().phase, Phase::Ready);
  // 4 KiB of bad sectors, size and time as they were: only a repair finds it.
  const auto time = fs::last_write_time(Installed("pack/a.vpak"));
  WriteFile(Installed("pack/a.vpak"), Edited(pack, 1500000, std::string(4096, '\0'), false));
  fs::last_write_time(Installed("pack/a.vpak"), time);
  ClearRequests();
  ASSERT_EQ(Run(true).phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == pack);
  bool whole = false;
  const std::uint64_t ranged = RangedBytes(RequestsFor(a), whole);
  EXPECT_FALSE(whole);
  EXPECT_GE(ranged, 4096u);
  EXPECT_LE(ranged, 4096u + 2 * patch::kDefaultChunkParams.max);
}

TEST_F(DeltaTest, InterruptedRebuildResumesWithoutFetchingAgain) {
  const std::string v1 = Pattern(3 << 20, 9);
  Publish(1, {ServeIndexed("pack/a.vpak", v1)});
  ASSERT_EQ(Run().phase, Phase::Ready);
  const std::string v2 = Edited(Edited(v1, 300000, Pattern(5000, 10), false), 2500000, Pattern(5000, 11), false);
  const patch::FileEntry a2 = ServeIndexed("pack/a.vpak", v2);
  Publish(2, {a2});
  // The first range arrives, the second finds no file on the server: the run fails with
  // the partial file holding the new file up to there.
  SetFaults(R"([{"path": "/)" + name + "/" + BlobOf(a2) + R"(", "times": 1, "rate": 1000000000},
                {"path": "/)" + name + "/" + BlobOf(a2) + R"(", "status": 404}])");
  ClearRequests();
  ASSERT_EQ(Run(false, 1).phase, Phase::Failed);
  bool whole = false;
  const std::vector<ServedRequest> first = RequestsFor(a2);
  ASSERT_EQ(first.size(), 2u);
  unsigned long long firstFrom = 0, firstTo = 0;
  ASSERT_EQ(std::sscanf(first[0].range.c_str(), "bytes=%llu-%llu", &firstFrom, &firstTo), 2);

  SetFaults("[]");
  ClearRequests();
  ClearLog();
  ASSERT_EQ(Run(false, 1).phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == v2);
  const std::vector<ServedRequest> again = RequestsFor(a2);
  RangedBytes(again, whole);
  EXPECT_FALSE(whole);
  for (const ServedRequest& r : again) {
    unsigned long long from = 0, to = 0;
    ASSERT_EQ(std::sscanf(r.range.c_str(), "bytes=%llu-%llu", &from, &to), 2);
    EXPECT_GT(from, firstTo) << "fetched again: " << r.range;
  }
  EXPECT_TRUE(LogHasStart("pack/a.vpak: ")) << "the plan names what the partial file held";
}

// Range requests go through the mirrors as any request does, and a pause holds them: no
// byte moves until Resume, and no attempt is used.
TEST_F(DeltaTest, RangesMoveOnFromADeadMirrorAndWaitOutAPause) {
  const std::string v1 = Pattern(3 << 20, 14);
  Publish(1, {ServeIndexed("pack/a.vpak", v1)});
  ASSERT_EQ(Run().phase, Phase::Ready);
  std::string v2 = v1;
  for (std::size_t at : {400000u, 1400000u, 2400000u}) v2 = Edited(v2, at, Pattern(20000, static_cast<unsigned>(at)), false);
  const patch::FileEntry a2 = ServeIndexed("pack/a.vpak", v2);
  Publish(2, {a2});
  SetFaults(R"([{"path": "/)" + name + "/" + BlobOf(a2) + R"(", "rate": 40000}])");
  ClearRequests();
  ClearLog();
  const std::u16string closed = U16(EnvText("VYR_TEST_CLOSED_URL") + name + "/");
  patcher::UpdaterOptions options;
  options.downloadJobs = 2;
  auto updater = MakeMirroredUpdater({closed, siteUrl}, options);
  updater->Start(false);
  for (int i = 0; i < 2000; ++i) {
    const patcher::Snapshot now = updater->CopySnapshot();
    if (now.phase == Phase::Downloading && now.doneBytes > 10000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  updater->Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const patcher::Snapshot held = updater->CopySnapshot();
  ASSERT_EQ(held.phase, Phase::Downloading);
  EXPECT_TRUE(held.paused);
  const std::size_t asked = RequestsFor(a2).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(updater->CopySnapshot().doneBytes, held.doneBytes) << "bytes moved while paused";
  EXPECT_EQ(RequestsFor(a2).size(), asked) << "a request while paused";
  updater->Resume();
  const patcher::Snapshot s = RunToEnd(*updater);
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == v2);
  bool whole = false;
  EXPECT_LE(RangedBytes(RequestsFor(a2), whole), 60000u + 6 * patch::kDefaultChunkParams.max);
  EXPECT_FALSE(whole);
  EXPECT_TRUE(LogHasStart("pack/a.vpak rebuilt by chunks: "));
  EXPECT_TRUE(LogHas("downloads paused"));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("(attempt"), std::string::npos) << line;
}

TEST_F(DeltaTest, DoubtfulIndexesAndAnswersFallBackToTheWholeFile) {
  const std::string v1 = Pattern(2 << 20, 12);
  Publish(1, {ServeIndexed("pack/a.vpak", v1)});
  ASSERT_EQ(Run().phase, Phase::Ready);
  const std::string v2 = Edited(v1, 1200000, Pattern(3000, 13), false);

  struct Case {
    const char* name;
    // What the served index is made of (empty: the true one), and faults on the file.
    std::function<std::string(const std::string& good)> index;
    std::string faults;
    std::string logStart;
  };
  auto lying = [](const std::string& good) {
    std::string bytes = good;
    // A chunk hash that matches nothing: the chunk is fetched and cannot check out.
    bytes[patch::kChunkIndexHeaderSize + 10 * 20 + 5] ^= 0x40;
    return bytes;
  };
  auto ofAnotherFile = [](const std::string& good) {
    std::string bytes = good;
    bytes[24] ^= 1;  // the file size in the header
    return bytes;
  };
  auto truncated = [](const std::string& good) { return good.substr(0, good.size() - 7); };
  const std::vector<Case> cases = {
      {"LyingIndex", lying, "", "cannot rebuild pack/a.vpak by chunks (a fetched chunk does not match its index)"},
      {"IndexOfAnotherFile", ofAnotherFile, "", "chunk index of pack/a.vpak: chunk index of a file of another size"},
      {"TruncatedIndex", truncated, "", "chunk index of pack/a.vpak: chunk index length does not match"},
      {"NoRanges", nullptr, R"("ignore_range": true)",
       "cannot rebuild pack/a.vpak by chunks (the server answers range requests with the whole file)"},
      {"WrongRange", nullptr, R"("range_from": 0, "times": 1)",
       "cannot rebuild pack/a.vpak by chunks (the server sent another range"},
      {"ShortBody", nullptr, R"("short": 10, "times": 1)",
       "cannot rebuild pack/a.vpak by chunks (the server sent a body of another length"},
  };
  std::uint64_t version = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from the same installed v1: the version moves on, the content does not.
    std::string index;
    patch::FileEntry a2;
    if (c.index) {
      ServeIndexed("pack/a.vpak", v2, &index);  // the true index, to spoil
      chunkLines.clear();
      index = c.index(index);
      a2 = ServeIndexed("pack/a.vpak", v2, &index);
    } else {
      a2 = ServeIndexed("pack/a.vpak", v2);
    }
    Publish(version++, {a2});
    SetFaults(c.faults.empty() ? "[]" : R"([{"path": "/)" + name + "/" + BlobOf(a2) + R"(", )" + c.faults + "}]");
    ClearRequests();
    ClearLog();
    const fs::path saved = install / "saved.vpak";
    fs::copy_file(Installed("pack/a.vpak"), saved, fs::copy_options::overwrite_existing);
    ASSERT_EQ(Run().phase, Phase::Ready);
    EXPECT_TRUE(ReadFile(Installed("pack/a.vpak")) == v2);
    EXPECT_TRUE(LogHasStart(c.logStart)) << "missing: " << c.logStart;
    bool whole = false;
    RangedBytes(RequestsFor(a2), whole);
    EXPECT_TRUE(whole) << "fetched whole in the end";
    // The next case starts from v1 again.
    SetFaults("[]");
    fs::rename(saved, Installed("pack/a.vpak"));
  }
}

}  // namespace
}  // namespace vyr::test
