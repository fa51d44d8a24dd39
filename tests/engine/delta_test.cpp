// Updates by chunks: manifests that name chunk indexes, and what the engine fetches and
// reuses for them, against the fault server and nginx on loopback.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/hex.h"

namespace vyr::test {
namespace {

using patcher::Phase;

class DeltaTest : public EngineTest {
 protected:
  // Serves a file and its chunk index; the manifest line naming the index is added to
  // chunkLines.
  patch::FileEntry ServeIndexed(const std::string& path, const std::string& content) {
    patch::FileEntry entry = Serve(path, content);
    patch::ChunkIndexBuilder builder;
    builder.Add(content.data(), content.size());
    std::string index;
    EXPECT_TRUE(builder.Finish(entry.sha256, index));
    const patch::FileEntry served = Serve("index-of-" + path, index);
    chunkLines += "chunks " + patch::ToHex(served.sha256.data(), 32) + " " + std::to_string(index.size()) + " " +
                  path + "\n";
    return entry;
  }

  std::string chunkLines;
};

TEST_F(DeltaTest, ManifestWithChunkLinesInstallsTheSameFiles) {
  const std::string big = Pattern(3 << 20, 1);
  const patch::FileEntry a = ServeIndexed("pack/a.vpak", big);
  const patch::FileEntry b = Serve("pack/b.vpak", "small pack");
  // Lines no launcher can use are no reason to refuse the patch either.
  PublishPatch(1, {a, b}, chunkLines + "chunks " + std::string(64, 'e') + " 100 pack/none.vpak\nchunks zz\n");
  const patcher::Snapshot s = RunOnce();
  ASSERT_EQ(s.phase, Phase::Ready);
  EXPECT_EQ(ReadFile(Installed("pack/a.vpak")), big);
  EXPECT_EQ(ReadFile(Installed("pack/b.vpak")), "small pack");
}

}  // namespace
}  // namespace vyr::test
