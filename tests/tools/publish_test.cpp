// vyr-publish driven as a program, the way studios and the other tests use it.
#include <gtest/gtest.h>

#include "test_files.h"
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/manifest.h"
#include "released_parser.h"
#include "test_env.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class PublishTool : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir(std::string("publish_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    tool_ = test::EnvText("VYR_PUBLISH");
    ASSERT_FALSE(tool_.empty()) << "VYR_PUBLISH is not set";
  }

  ToolRun Tool(const std::vector<std::string>& args, const std::string& wrapper = "") {
    std::string command = Quote(tool_);
    for (const std::string& a : args) command += " " + Quote(a);
    if (!wrapper.empty()) command = wrapper + " " + Quote(command);
    if (!wrapper.empty()) command += " /dev/null";
    command += " >" + Quote((dir_ / "out.txt").string()) + " 2>" + Quote((dir_ / "err.txt").string());
    ToolRun run;
    int status = std::system(command.c_str());
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Read(dir_ / "out.txt");
    run.err = Read(dir_ / "err.txt");
    return run;
  }

  void Keygen() { ASSERT_EQ(Tool({"keygen", (dir_ / "key").string()}).exit_code, 0); }
  std::string KeyFile() const { return (dir_ / "key" / "manifest_private.pem").string(); }
  std::string Game() const { return (dir_ / "game").string(); }
  std::string Out() const { return (dir_ / "out").string(); }

  ToolRun Publish(const std::string& version, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"publish", "--key", KeyFile(), "--version", version, "--created", "today"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Game());
    args.push_back(Out());
    return Tool(args);
  }

  // Splits, verifies with the keygen blob and parses, as the launcher does.
  bool Accepts(const std::string& body, patch::Manifest& manifest, std::string& error) {
    const std::string key = Read(dir_ / "key" / "manifest_public.blob");
    std::string_view signed_part;
    if (!patch::VerifySignedManifest(body, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
                                     signed_part)) {
      error = "signature";
      return false;
    }
    return patch::ParseManifest(signed_part, manifest, error);
  }

  fs::path dir_;
  std::string tool_;
};

// Help and version go to standard output with status 0; a wrong command line is the
// caller's mistake: usage on standard error, status 2.
TEST_F(PublishTool, HelpAndVersionFollowTheConventions) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{{{"--help"}, 0, "usage:\n  vyr-publish keygen DIR", ""},
                                         {{"publish", "--help"}, 0, "usage:\n", ""},
                                         {{"--version"}, 0, "vyr-publish 1.", ""},
                                         {{}, 2, "", "usage:\n"},
                                         {{"publish", "--bogus"}, 2, "", "unknown option --bogus"}}) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    if (c.out.empty()) EXPECT_EQ(run.out, "");
    else EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    if (c.err.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST_F(PublishTool, RoundTripOfThousandsOfFiles) {
  Keygen();
  struct stat info;
  ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "private key must be owner-only";
  EXPECT_EQ(fs::file_size(dir_ / "key" / "manifest_public.blob"), 72u);

  Write(dir_ / "game" / "VyrClient.exe", "client");
  Write(dir_ / "game" / "VyrPatcher.exe", "patcher");
  const int kFiles = 3000;
  std::set<std::string> contents = {"client", "patcher"};
  for (int i = 0; i < kFiles; ++i) {
    // Every seventh file repeats an earlier content: stored once.
    const std::string content = i % 7 == 0 ? "shared" : "file " + std::to_string(i);
    contents.insert(content);
    Write(dir_ / "game" / ("d" + std::to_string(i % 40)) / ("sub" + std::to_string(i % 3)) /
              ("f" + std::to_string(i) + ".bin"),
          content);
  }
  Write(dir_ / "game" / "pack" / "big.vpak", std::string(3 * 1024 * 1024 + 5, 'b'));
  contents.insert(std::string(3 * 1024 * 1024 + 5, 'b'));

  ToolRun publish = Publish("12", {"--link", "website", "https://vyr.example/", "--link", "discord",
                               "https://discord.example/x", "--news", "2024-01-01|One|First", "--news",
                               "2024-01-02|Two|Second|with bar"});
  ASSERT_EQ(publish.exit_code, 0) << publish.err;

  patch::Manifest manifest;
  std::string error;
  ASSERT_TRUE(Accepts(Read(dir_ / "out" / "manifest.vyr"), manifest, error)) << error;
  EXPECT_EQ(manifest.version, 12u);
  EXPECT_EQ(manifest.created, "today");
  EXPECT_EQ(manifest.website, "https://vyr.example/");
  EXPECT_EQ(manifest.discord, "https://discord.example/x");
  ASSERT_EQ(manifest.news.size(), 2u);
  EXPECT_EQ(manifest.news[1].text, "Second|with bar");
  ASSERT_EQ(manifest.files.size(), static_cast<std::size_t>(kFiles + 3));

  // Every entry names a blob with exactly the listed content, and each content is stored once.
  std::size_t blobs = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "out" / "files")) {
    ++blobs;
    EXPECT_EQ(entry.path().extension(), "") << "leftover " << entry.path();
  }
  // The 3 MiB pack also has its chunk index stored.
  ASSERT_EQ(manifest.chunkIndexes.size(), 1u);
  EXPECT_EQ(manifest.files.Path(manifest.chunkIndexes[0].file), "pack/big.vpak");
  EXPECT_EQ(blobs, contents.size() + 1);
  for (const patch::FileView file : manifest.files) {
    const fs::path blob = dir_ / "out" / "files" / patch::ToHex(file.sha256.data(), 32);
    patch::Sha256Digest digest;
    std::uint64_t size = 0;
    ASSERT_TRUE(patch::Sha256File(blob.u16string(), digest, &size)) << file.path;
    EXPECT_EQ(digest, file.sha256) << file.path;
    EXPECT_EQ(size, file.size) << file.path;
    EXPECT_EQ(Read(dir_ / "game" / file.path), Read(blob)) << file.path;
  }
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    EXPECT_TRUE(entry.path().filename() == "files" || entry.path().filename() == "manifest.vyr") << entry.path();
  }

  ToolRun verify = Tool({"verify", "--pub", (dir_ / "key" / "manifest_public.blob").string(), Out() + "/manifest.vyr"});
  ASSERT_EQ(verify.exit_code, 0) << verify.err;
  EXPECT_NE(verify.out.find("version 12\n"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find(" VyrClient.exe\n"), std::string::npos);
  EXPECT_NE(verify.out.find(" d7/sub1/f7.bin\n"), std::string::npos);
  EXPECT_NE(verify.out.find("3003 files"), std::string::npos);
}

TEST_F(PublishTool, RepublishingNeverRewritesABlob) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client v1");
  ASSERT_EQ(Publish("1").exit_code, 0);
  const fs::path blob = *fs::directory_iterator(dir_ / "out" / "files");
  const auto old_time = fs::last_write_time(blob) - std::chrono::hours(24);
  fs::last_write_time(blob, old_time);

  Write(dir_ / "game" / "extra.txt", "new");
  ToolRun again = Publish("2");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(fs::last_write_time(blob), old_time) << "an existing blob was rewritten";
  EXPECT_NE(again.out.find("1 new"), std::string::npos) << again.out;

  // The same version again is allowed (a fixed-up publish); the manifest is replaced.
  Write(dir_ / "game" / "VyrClient.exe", "client v2");
  ASSERT_EQ(Publish("2").exit_code, 0);
  patch::Manifest manifest;
  std::string error;
  ASSERT_TRUE(Accepts(Read(dir_ / "out" / "manifest.vyr"), manifest, error)) << error;
  ASSERT_EQ(manifest.files.size(), 2u);
  EXPECT_EQ(Read(dir_ / "out" / "files" / patch::ToHex(manifest.files[0].sha256.data(), 32)), "client v2");
}

TEST_F(PublishTool, StoresChunkIndexesOfLargeFilesAndKeepsThemWhileUnchanged) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  Write(dir_ / "game" / "pack" / "a.vpak", test::SeededBytes(2 << 20, 1));
  Write(dir_ / "game" / "pack" / "b.vpak", test::SeededBytes(300 << 10, 2));
  auto published = [&](patch::Manifest& manifest) {
    std::string error;
    const std::string body = Read(dir_ / "out" / "manifest.vyr");
    EXPECT_TRUE(Accepts(body, manifest, error)) << error;
    return body;
  };
  ASSERT_EQ(Publish("1").exit_code, 0);
  patch::Manifest first;
  const std::string body = published(first);
  ASSERT_EQ(first.chunkIndexes.size(), 1u) << "only the file above the threshold";
  const patch::ChunkIndexRef ref = first.chunkIndexes[0];
  const patch::FileView pack = first.files[ref.file];
  EXPECT_EQ(pack.path, "pack/a.vpak");
  const fs::path indexBlob = dir_ / "out" / "files" / patch::ToHex(ref.sha256.data(), 32);
  const std::string indexBytes = Read(indexBlob);
  EXPECT_EQ(indexBytes.size(), ref.size);
  patch::Sha256Digest digest;
  ASSERT_TRUE(patch::Sha256(indexBytes.data(), indexBytes.size(), digest));
  EXPECT_EQ(digest, ref.sha256) << "the index is stored under its own SHA-256";
  patch::ChunkIndex index;
  std::string error;
  const std::uint64_t size = pack.size;
  ASSERT_TRUE(patch::ReadChunkIndex(indexBytes, index, error, &size, &pack.sha256)) << error;
  EXPECT_GT(index.count(), 50u);

  // Launchers already released read the same files from it, ignoring the new line.
  std::string_view signed_part;
  patch::ManifestSignature signature;
  ASSERT_TRUE(patch::SplitManifestSignature(body, signed_part, signature));
  patch::Manifest released;
  ASSERT_TRUE(patch::released::ParseManifest(signed_part, released, error)) << error;
  ASSERT_EQ(released.files.size(), first.files.size());
  for (std::size_t i = 0; i < first.files.size(); ++i) {
    EXPECT_EQ(released.files[i].path, first.files[i].path);
    EXPECT_EQ(released.files[i].sha256, first.files[i].sha256);
  }
  ToolRun verify = Tool({"verify", "--pub", (dir_ / "key" / "manifest_public.blob").string(), Out() + "/manifest.vyr"});
  EXPECT_NE(verify.out.find("chunks " + patch::ToHex(ref.sha256.data(), 32) + " " + std::to_string(ref.size) +
                            " pack/a.vpak\n"),
            std::string::npos)
      << verify.out;

  // Unchanged: the same index, its blob not written again. Removed: made again, the same.
  const auto old_time = fs::last_write_time(indexBlob) - std::chrono::hours(24);
  fs::last_write_time(indexBlob, old_time);
  ASSERT_EQ(Publish("2").exit_code, 0);
  patch::Manifest second;
  published(second);
  ASSERT_EQ(second.chunkIndexes.size(), 1u);
  EXPECT_EQ(second.chunkIndexes[0].sha256, ref.sha256);
  EXPECT_EQ(fs::last_write_time(indexBlob), old_time);
  fs::remove(indexBlob);
  ASSERT_EQ(Publish("3").exit_code, 0);
  EXPECT_EQ(Read(indexBlob), indexBytes);

  // A threshold of one's own, or none.
  ASSERT_EQ(Publish("4", {"--chunks-from", "100000"}).exit_code, 0);
  patch::Manifest lower;
  published(lower);
  EXPECT_EQ(lower.chunkIndexes.size(), 2u);
  ASSERT_EQ(Publish("5", {"--no-chunks"}).exit_code, 0);
  patch::Manifest none;
  published(none);
  EXPECT_TRUE(none.chunkIndexes.empty());
}

TEST_F(PublishTool, DevelopmentKeyFromOpensslIsAcceptedByTheLauncherBuild) {
  const std::string dev_key = test::EnvText("VYR_TEST_PRIVATE_KEY");
  if (dev_key.empty()) GTEST_SKIP() << "built with a release key";
  Write(dir_ / "game" / "VyrClient.exe", "client");
  ToolRun run = Tool({"publish", "--key", dev_key, "--version", "3", Game(), Out()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string blob = Read(test::BinaryDir() / "devkey" / "manifest_public.blob");
  ToolRun verify = Tool({"verify", "--pub", (test::BinaryDir() / "devkey" / "manifest_public.blob").string(),
                     Out() + "/manifest.vyr"});
  EXPECT_EQ(verify.exit_code, 0) << verify.err;
  ASSERT_EQ(blob.size(), 72u);
}

struct Refusal {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // extra game files
  std::vector<std::string> options;
  std::string message;  // part of stderr
};

class PublishRefusals : public PublishTool, public testing::WithParamInterface<Refusal> {};

TEST_P(PublishRefusals, NamesTheCauseAndWritesNoManifest) {
  const Refusal& r = GetParam();
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  for (const auto& [path, content] : r.files) Write(dir_ / "game" / path, content);
  ToolRun run = Publish("5", r.options);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "manifest.vyr"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PublishRefusals,
    testing::Values(
        Refusal{"Space", {{"maps/bad name.txt", "x"}}, {}, "maps/bad name.txt"},
        Refusal{"DataFolder", {{"Data/x.cfg", "x"}}, {}, "Data/x.cfg"},
        Refusal{"PartName", {{"pack/a.vpak.part", "x"}}, {}, "pack/a.vpak.part"},
        Refusal{"DeviceName", {{"sub/aux.txt", "x"}}, {}, "sub/aux.txt"},
        Refusal{"NonAscii", {{"caf\xC3\xA9.txt", "x"}}, {}, "caf\xC3\xA9.txt"},
        Refusal{"CaseTwins", {{"Pack/A.vpak", "x"}, {"pack/a.vpak", "y"}}, {}, "differ only in case"},
        Refusal{"FileAndFolderByCase", {{"Pack", "x"}, {"pack/a.vpak", "y"}}, {}, "needs a folder of that name"},
        Refusal{"FolderAndFileByCase", {{"maps/x.bin", "x"}, {"MAPS", "y"}}, {}, "needs a folder of that name"},
        Refusal{"GameMissing", {}, {"--game", "Other.exe"}, "Other.exe: the game program is not in the game folder"},
        Refusal{"GameWithFolder", {}, {"--game", "bin/VyrClient.exe"}, "bin/VyrClient.exe"},
        Refusal{"BadPatcherName", {}, {"--patcher", "VyrPatcher.new.exe"}, "VyrPatcher.new.exe"},
        Refusal{"BadLink", {}, {"--link", "website", "javascript:alert(1)"}, "javascript:alert(1)"},
        Refusal{"NewsWithoutBars", {}, {"--news", "2024|only one"}, "2024|only one"},
        Refusal{"NewsControlByte", {}, {"--news", "a|b|c\td"}, "date|title|text"},
        Refusal{"NewsWithNothingToRead", {}, {"--news", "2024-06-01| | "}, "neither a title nor a text"},
        Refusal{"NineNews",
                {},
                {"--news", "1|a|b", "--news", "2|a|b", "--news", "3|a|b", "--news", "4|a|b", "--news", "5|a|b",
                 "--news", "6|a|b", "--news", "7|a|b", "--news", "8|a|b", "--news", "9|a|b"},
                "at most 8"},
        Refusal{"CreatedControlByte", {}, {"--created", "a\nb"}, "--created"},
        Refusal{"ExpiresNotATime", {}, {"--expires", "3w"}, "\"3w\" is neither a duration"},
        Refusal{"ExpiresZero", {}, {"--expires", "0d"}, "\"0d\" is neither a duration"},
        Refusal{"ExpiresPassed", {}, {"--expires", "2001-01-01T00:00:00Z"}, "2001-01-01T00:00:00Z has already passed"},
        Refusal{"ExpiresLocalTime", {}, {"--expires", "2099-01-01T00:00:00"}, "is neither a duration"},
        Refusal{"MirrorPlainHttp", {}, {"--mirror", "http://cdn.example/patch/"}, "--mirror \"http://cdn.example/patch/\""},
        Refusal{"MirrorWithoutSlash", {}, {"--mirror", "https://cdn.example/patch"}, "is not an allowed update address"},
        Refusal{"StatementMissing", {}, {"--statement", "/nonexistent/statement"}, "/nonexistent/statement: no such file"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(PublishTool, RefusesAFileOverEightGiB) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  Write(dir_ / "game" / "pack" / "huge.vpak", "");
  fs::resize_file(dir_ / "game" / "pack" / "huge.vpak", patch::kMaxFileSize + 1);  // sparse
  ToolRun run = Publish("1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("pack/huge.vpak: 8589934593 bytes"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "files"));
}

TEST_F(PublishTool, FollowsLinksToFilesAndRefusesOtherLinks) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  Write(dir_ / "elsewhere" / "maps.vpak", "maps");
  fs::create_directories(dir_ / "game" / "pack");
  fs::create_symlink(dir_ / "elsewhere" / "maps.vpak", dir_ / "game" / "pack" / "maps.vpak");
  ToolRun linked = Publish("1");
  ASSERT_EQ(linked.exit_code, 0) << linked.err;
  patch::Manifest manifest;
  std::string error;
  ASSERT_TRUE(Accepts(Read(dir_ / "out" / "manifest.vyr"), manifest, error)) << error;
  ASSERT_EQ(manifest.files.size(), 2u);
  EXPECT_EQ(manifest.files[1].path, "pack/maps.vpak");
  EXPECT_EQ(manifest.files[1].size, 4u);
  EXPECT_EQ(Read(dir_ / "out" / "files" / patch::ToHex(manifest.files[1].sha256.data(), 32)), "maps");

  struct Case {
    const char* name;
    fs::path target;
    const char* message;
  };
  const Case cases[] = {
      {"folder-link", dir_ / "elsewhere", ": a link to a folder"},
      {"dangling-link", dir_ / "missing", ": not a regular file"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.target, dir_ / "game" / c.name);
    ToolRun run = Publish("2");
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_NE(run.err.find(std::string(c.name) + c.message), std::string::npos) << run.err;
    fs::remove(dir_ / "game" / c.name);
  }
}

TEST_F(PublishTool, RefusesAManifestLargerThanTheLauncherReads) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  // About 260 bytes a line: 16500 lines pass 4 MiB.
  const std::string stem(180, 'n');
  for (int i = 0; i < 16500; ++i) {
    Write(dir_ / "game" / ("d" + std::to_string(i % 50)) / (stem + std::to_string(i)), "");
  }
  ToolRun run = Publish("1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("the launcher reads at most 4194304"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "files")) << "refused before anything was stored";
}

TEST_F(PublishTool, RefusesALowerVersionThanPublished) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  ASSERT_EQ(Publish("5").exit_code, 0);
  const std::string published = Read(dir_ / "out" / "manifest.vyr");
  ToolRun lower = Publish("4");
  EXPECT_EQ(lower.exit_code, 1);
  EXPECT_NE(lower.err.find("manifest.vyr already offers version 5"), std::string::npos) << lower.err;
  EXPECT_EQ(Read(dir_ / "out" / "manifest.vyr"), published);
  EXPECT_EQ(Publish("6").exit_code, 0);

  // A damaged manifest in the way is reported, not silently replaced.
  Write(dir_ / "out" / "manifest.vyr", "garbage");
  ToolRun damaged = Publish("7");
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_NE(damaged.err.find("cannot read the version"), std::string::npos) << damaged.err;
}

TEST_F(PublishTool, RefusesADamagedBlobAndAnOutputInsideTheGame) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  patch::Sha256Digest digest;
  ASSERT_TRUE(patch::Sha256("client", 6, digest));
  const std::string name = patch::ToHex(digest.data(), 32);
  Write(dir_ / "out" / "files" / name, "clien");
  ToolRun damaged = Publish("1");
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_NE(damaged.err.find("files/" + name + ": already stored with a different size"), std::string::npos)
      << damaged.err;

  ToolRun inside = Tool({"publish", "--key", KeyFile(), "--version", "1", Game(), Game() + "/cdn"});
  EXPECT_EQ(inside.exit_code, 1);
  EXPECT_NE(inside.err.find("must not be inside the game folder"), std::string::npos) << inside.err;
}

TEST_F(PublishTool, VerifyRefusesWrongKeysAndTampering) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  ASSERT_EQ(Publish("3").exit_code, 0);
  const std::string pub = (dir_ / "key" / "manifest_public.blob").string();
  const std::string manifest = Out() + "/manifest.vyr";
  ASSERT_EQ(Tool({"keygen", (dir_ / "other").string()}).exit_code, 0);

  ToolRun wrong = Tool({"verify", "--pub", (dir_ / "other" / "manifest_public.blob").string(), manifest});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_NE(wrong.err.find("manifest signature does not match"), std::string::npos) << wrong.err;

  std::string body = Read(manifest);
  body.replace(body.find("version 3"), 9, "version 4");
  Write(dir_ / "tampered.vyr", body);
  ToolRun tampered = Tool({"verify", "--pub", pub, (dir_ / "tampered.vyr").string()});
  EXPECT_EQ(tampered.exit_code, 1);
  EXPECT_NE(tampered.err.find("manifest signature does not match"), std::string::npos);

  ToolRun not_a_key = Tool({"verify", "--pub", KeyFile(), manifest});
  EXPECT_EQ(not_a_key.exit_code, 1);
  EXPECT_NE(not_a_key.err.find("not a 72-byte"), std::string::npos) << not_a_key.err;

  ToolRun again = Tool({"keygen", (dir_ / "key").string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
}

// A root kept offline certifies a signing key; the manifest names the statement, which
// is published beside it, and only a check with that root accepts it.
TEST_F(PublishTool, RootCertifiesTheSigningKeyThatSignsTheManifest) {
  ToolRun keys = Tool({"keygen", "--root", (dir_ / "root").string(), "--signing", (dir_ / "signing").string()});
  ASSERT_EQ(keys.exit_code, 0) << keys.err;
  EXPECT_NE(keys.out.find("-DVYR_ROOT_PUBLIC_KEY="), std::string::npos) << keys.out;
  for (const char* file : {"root/root_private.pem", "signing/signing_private.pem"}) {
    struct stat info;
    ASSERT_EQ(::stat((dir_ / file).c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
  const std::string root = (dir_ / "root" / "root_private.pem").string();
  const std::string rootPub = (dir_ / "root" / "root_public.blob").string();
  const std::string signing = (dir_ / "signing" / "signing_private.pem").string();
  const std::string signingPub = (dir_ / "signing" / "signing_public.blob").string();

  ToolRun certify = Tool({"certify", "--root", root, "--key", signingPub, "--serial", "4", "--expires", "365d", Out()});
  ASSERT_EQ(certify.exit_code, 0) << certify.err;
  std::vector<fs::path> statements;
  for (const auto& entry : fs::directory_iterator(dir_ / "out" / "statements")) statements.push_back(entry.path());
  ASSERT_EQ(statements.size(), 1u);
  const std::string statement = statements[0].string();
  EXPECT_NE(certify.out.find(statement), std::string::npos) << certify.out;
  patch::Sha256Digest digest;
  const std::string body = Read(statement);
  ASSERT_TRUE(patch::Sha256(body.data(), body.size(), digest));
  EXPECT_EQ(statements[0].filename(), patch::ToHex(digest.data(), 32)) << "named by its digest";

  Write(dir_ / "game" / "VyrClient.exe", "client");
  ToolRun publish = Tool({"publish", "--key", signing, "--version", "2", "--statement", statement, "--expires",
                          "2098-01-01T00:00:00Z", "--mirror", "https://b.example/patch/", "--mirror",
                          "https://a.example/patch/", Game(), Out()});
  ASSERT_EQ(publish.exit_code, 0) << publish.err;
  const std::string manifest = Out() + "/manifest.vyr";
  const std::string text = Read(manifest);
  const std::string head = "vyr-patch 1\nversion 2\nstatement " + patch::ToHex(digest.data(), 32) +
                           "\nexpires 2098-01-01T00:00:00Z\npublished ";
  ASSERT_EQ(text.find(head), 0u) << text;
  // The publishing time is the clock's, in the one time form.
  patch::UtcSeconds published = 0;
  EXPECT_TRUE(patch::ParseUtcTime(text.substr(head.size(), 20), published)) << text;
  EXPECT_LE(std::abs(published - patch::UtcNow()), 60);
  EXPECT_EQ(text.find("\nmirror https://b.example/patch/\nmirror https://a.example/patch/\n"), head.size() + 20) << text;

  ToolRun verify = Tool({"verify", "--root", rootPub, manifest});
  ASSERT_EQ(verify.exit_code, 0) << verify.err;
  EXPECT_NE(verify.out.find("statement serial 4, valid until "), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("expires 2098-01-01T00:00:00Z\n"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("mirror https://a.example/patch/\n"), std::string::npos) << verify.out;

  struct Check {
    std::vector<std::string> args;
    const char* message;
  };
  ASSERT_EQ(Tool({"keygen", "--root", (dir_ / "other").string(), "--signing", (dir_ / "other").string()}).exit_code, 0);
  const Check refused[] = {
      {{"verify", "--root", (dir_ / "other" / "root_public.blob").string(), manifest}, "made by another root key"},
      {{"verify", "--pub", rootPub, manifest}, "manifest signature does not match"},
      // A statement that certifies another key than the one signing.
      {{"publish", "--key", (dir_ / "other" / "signing_private.pem").string(), "--version", "3", "--statement", statement,
        Game(), Out()},
       "certifies another signing key than"},
      {{"certify", "--root", root, "--key", rootPub, "--serial", "5", "--expires", "30d", Out()}, "certify itself"},
      {{"certify", "--root", root, "--key", signingPub, "--serial", "3", "--expires", "30d", Out()},
       "already has serial 4; refusing the lower serial 3"},
      {{"certify", "--root", root, "--key", root, "--serial", "5", "--expires", "30d", Out()}, "not a 72-byte"},
      {{"certify", "--root", root, "--key", signingPub, "--serial", "5", "--expires", "yesterday", Out()},
       "--expires: \"yesterday\""},
  };
  for (const Check& c : refused) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args[0] << " " << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  Write(dir_ / "no-statement" / "manifest.vyr", text);
  ToolRun missing = Tool({"verify", "--root", rootPub, (dir_ / "no-statement" / "manifest.vyr").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("the signing statement the manifest names:"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
  EXPECT_EQ(Read(manifest), text) << "a refused publish leaves the manifest";

  // Rotation: a new signing key under a higher serial; launchers that see it drop serial 4.
  ASSERT_EQ(Tool({"keygen", "--signing", (dir_ / "signing2").string()}).exit_code, 0);
  ToolRun rotate = Tool({"certify", "--root", root, "--key", (dir_ / "signing2" / "signing_public.blob").string(),
                         "--serial", "5", "--expires", "90d", Out()});
  ASSERT_EQ(rotate.exit_code, 0) << rotate.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out" / "statements"), fs::directory_iterator()), 2);
}

TEST_F(PublishTool, ReadsPkcs8KeysAndRefusesEncryptedOnes) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  const std::string pkcs8 = (dir_ / "pkcs8.pem").string();
  const std::string encrypted = (dir_ / "encrypted.pem").string();
  ASSERT_EQ(std::system(("openssl pkey -in " + Quote(KeyFile()) + " -out " + Quote(pkcs8)).c_str()), 0);
  ASSERT_EQ(std::system(("openssl pkey -in " + Quote(KeyFile()) + " -aes128 -passout pass:x -out " +
                         Quote(encrypted)).c_str()),
            0);
  ToolRun run = Tool({"publish", "--key", pkcs8, "--version", "1", Game(), Out()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  patch::Manifest manifest;
  std::string error;
  EXPECT_TRUE(Accepts(Read(dir_ / "out" / "manifest.vyr"), manifest, error)) << error;

  ToolRun refused = Tool({"publish", "--key", encrypted, "--version", "2", Game(), Out()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("encrypted"), std::string::npos) << refused.err;
  // The written key is one openssl itself accepts.
  EXPECT_EQ(std::system(("openssl ec -check -noout -in " + Quote(KeyFile()) + " 2>/dev/null").c_str()), 0);
}

TEST_F(PublishTool, ShowsOneUpdatingProgressLineOnATerminal) {
  Keygen();
  Write(dir_ / "game" / "VyrClient.exe", "client");
  for (int i = 0; i < 50; ++i) Write(dir_ / "game" / ("f" + std::to_string(i)), std::to_string(i));
  // script(1) gives the tool a terminal and copies what it shows to our stdout.
  ToolRun run = Tool({"publish", "--key", KeyFile(), "--version", "1", Game(), Out()}, "script -qec");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string terminal = run.out;
  EXPECT_NE(terminal.find("\rhashing: "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("51/51 files"), std::string::npos) << terminal;

  // Without a terminal a quick run prints nothing but its summary.
  ToolRun plain = Publish("2");
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace vyr::publish
