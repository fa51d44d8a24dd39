/*
 * Checks SHA-256 in its three forms: over a buffer in one call, as a stream fed in pieces, and
 * over a file with optional size and progress reports. The one-shot form is first held against
 * known digests, and then serves as the reference for most stream and file tests; if it breaks,
 * expect failures throughout. The file tests write their input into a scratch folder, hash it from
 * there and also check what a failed or stopped call leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "test_files.h"
#include "test_env.h"

namespace vyr::patch {
namespace {

std::string HexOf(const Sha256Digest& digest) { return ToHex(digest.data(), digest.size()); }

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string data;
    const char* hex;
  };
  // The 56-byte message needs a second 64-byte block for its padding: 56 + 1 marker byte + 8
  // length bytes is 65.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256(c.data.data(), c.data.size(), digest));
    EXPECT_EQ(HexOf(digest), c.hex) << c.data.size() << " bytes";
  }
}

TEST(Sha256, EmptyInputNeedsNoBuffer) {
  Sha256Digest digest{};
  ASSERT_TRUE(Sha256(nullptr, 0, digest));
  EXPECT_EQ(HexOf(digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Fed in pieces of any size, the stream gives the one-shot digest; it is spent by Finish
// and keeps working when moved.
TEST(Sha256Stream, PiecesOfAnySizeGiveTheOneShotDigest) {
  // The 17 extra bytes leave a short last piece for every piece size above 1; with 1048577 it is
  // 14 bytes.
  std::string data(3 * 1048576 + 17, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  Sha256Digest expected{};
  ASSERT_TRUE(Sha256(data.data(), data.size(), expected));
  for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65536}, std::size_t{1048577}}) {
    SCOPED_TRACE(piece);
    Sha256Stream stream;
    ASSERT_TRUE(stream.ok());
    // Bytewise only for the first 5000 bytes, then the rest in one piece.
    const std::size_t end = piece == 1 ? 5000 : data.size();
    std::size_t at = 0;
    // The step and the call compute the same length from the same position, so no byte is skipped
    // or fed twice.
    for (; at < end; at += std::min(piece, end - at)) {
      ASSERT_TRUE(stream.Update(data.data() + at, std::min(piece, end - at)));
    }
    // Feeds 3140745 bytes in the bytewise round and none in the others, where the loop has reached
    // the end.
    ASSERT_TRUE(stream.Update(data.data() + at, data.size() - at));
    ASSERT_TRUE(stream.Update(nullptr, 0));
    Sha256Stream moved(std::move(stream));
    Sha256Digest digest{};
    ASSERT_TRUE(moved.Finish(digest));
    // Compared before the calls below, which pass the same digest to a Finish that must fail.
    EXPECT_EQ(digest, expected);
    EXPECT_FALSE(moved.ok());
    EXPECT_FALSE(moved.Finish(digest));
    EXPECT_FALSE(moved.Update("x", 1));
  }
}

// A resumed download: the bytes already on disk, then the rest as it arrives.
TEST(Sha256Stream, FileBytesThenMoreBytes) {
  // 1500000 bytes end 32 bytes into a 64-byte block, so the stream must carry a partial block over
  // from the file to the next Update.
  const std::string head(1500000, 'h');
  const std::string tail = "and the rest of the file";
  const auto dir = test::ScratchDir("sha256stream_file");
  test::WriteBinaryFile(dir / "head.bin", head);
  Sha256Stream stream;
  std::uint64_t hashed = 0;
  ASSERT_TRUE(HashFileInto((dir / "head.bin").u16string(), stream, hashed));
  EXPECT_EQ(hashed, head.size());
  ASSERT_TRUE(stream.Update(tail.data(), tail.size()));
  Sha256Digest digest{}, expected{};
  ASSERT_TRUE(stream.Finish(digest));
  const std::string whole = head + tail;
  ASSERT_TRUE(Sha256(whole.data(), whole.size(), expected));
  EXPECT_EQ(digest, expected);
}

class Sha256FileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the running test keeps the tests from using each other's files.
    dir_ = test::ScratchDir(std::string("sha256file_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The name is taken as UTF-8, which the test with a non-ASCII name relies on.
  std::filesystem::path Make(const std::string& name, const std::string& data) {
    const std::filesystem::path path = dir_ / std::filesystem::u8path(name);
    test::WriteBinaryFile(path, data);
    return path;
  }
  static std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    // The product alone repeats every 256 bytes; the shifted term varies that cycle every 2048
    // bytes, until the whole repeats after 524288.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 11));
    return data;
  }
  std::filesystem::path dir_;
};

TEST_F(Sha256FileTest, ProgressAtEveryMebibyteAndAtTheEnd) {
  const std::string data = Pattern(2621440);  // 2.5 MiB
  const auto path = Make("two-and-a-half.bin", data);
  std::vector<std::uint64_t> calls;
  Sha256Digest digest{}, expected{};
  std::uint64_t size = 0;
  ASSERT_TRUE(Sha256File(path.u16string(), digest, &size, [&](std::uint64_t done) {
    calls.push_back(done);
    return true;
  }));
  // Progress receives running totals, not piece sizes, and the last call covers the remaining half
  // mebibyte.
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{1048576, 2097152, 2621440}));
  EXPECT_EQ(size, 2621440u);
  ASSERT_TRUE(Sha256(data.data(), data.size(), expected));
  EXPECT_EQ(digest, expected);
}

TEST_F(Sha256FileTest, StopOnTheSecondCallFailsAndLeavesTheSize) {
  const auto path = Make("stop.bin", Pattern(2621440));
  int calls = 0;
  Sha256Digest digest{};
  std::uint64_t size = 12345;
  // The callback returns true for the first call and false for the second, which must end the
  // hashing before a third and leave size unwritten.
  EXPECT_FALSE(Sha256File(path.u16string(), digest, &size, [&](std::uint64_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(size, 12345u);
}

TEST_F(Sha256FileTest, SizesAroundTheBufferBoundary) {
  struct Case {
    std::size_t size;
    std::size_t calls;
  };
  // A file of exactly one mebibyte gets one call, not another for its end; one byte more brings a
  // second call.
  const Case cases[] = {{1, 1}, {1048575, 1}, {1048576, 1}, {1048577, 2}};
  for (const Case& c : cases) {
    const std::string data = Pattern(c.size);
    const auto path = Make("boundary.bin", data);
    std::size_t calls = 0;
    Sha256Digest digest{}, expected{};
    std::uint64_t size = 0;
    // The count is above zero after each increment, so this callback counts without ever stopping
    // the hashing.
    ASSERT_TRUE(Sha256File(path.u16string(), digest, &size, [&](std::uint64_t) { return ++calls > 0; }));
    ASSERT_TRUE(Sha256(data.data(), data.size(), expected));
    EXPECT_EQ(digest, expected) << c.size;
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(calls, c.calls) << c.size;
  }
}

TEST_F(Sha256FileTest, EmptyFileNeverCallsProgress) {
  const auto path = Make("empty.bin", "");
  bool called = false;
  Sha256Digest digest{};
  std::uint64_t size = 99;
  // The assignment both records the call and returns true.
  ASSERT_TRUE(Sha256File(path.u16string(), digest, &size, [&](std::uint64_t) { return called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(HexOf(digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Sha256FileTest, WithoutOptionalArguments) {
  const auto path = Make("abc.txt", "abc");
  Sha256Digest digest{};
  ASSERT_TRUE(Sha256File(path.u16string(), digest));
  EXPECT_EQ(HexOf(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Sha256FileTest, NonAsciiNameAndTextModeBytes) {
  // CR LF, a lone CR, ^Z and NUL must be hashed as they are, never translated.
  const std::string data("a\r\nb\rc\x1a\0d\n", 11);
  const auto path = Make("d\xC3\xA4ten-\xE6\x97\xA5\xE6\x9C\xAC.bin", data);
  Sha256Digest digest{}, expected{};
  std::uint64_t size = 0;
  ASSERT_TRUE(Sha256File(path.u16string(), digest, &size));
  ASSERT_TRUE(Sha256(data.data(), data.size(), expected));
  EXPECT_EQ(digest, expected);
  // Ten characters are spelled out and the eleventh byte is the literal's closing NUL; the
  // explicit length also keeps the inner NUL from ending the string.
  EXPECT_EQ(size, 11u);
}

TEST_F(Sha256FileTest, ReadsAFileAnotherWriterHoldsOpen) {
  const auto path = dir_ / "open.bin";
  std::ofstream writer(path, std::ios::binary);
  writer << "abc";
  // Without the flush the bytes could still sit in the writer's buffer; the writer stays open
  // until the test ends.
  writer.flush();
  Sha256Digest digest{};
  ASSERT_TRUE(Sha256File(path.u16string(), digest));
  EXPECT_EQ(HexOf(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Sha256FileTest, MissingFileOrFolderFails) {
  Sha256Digest digest{};
  std::uint64_t size = 7;
  EXPECT_FALSE(Sha256File((dir_ / "missing.bin").u16string(), digest, &size));
  EXPECT_FALSE(Sha256File(dir_.u16string(), digest, &size));
  EXPECT_FALSE(Sha256File(u"", digest, &size));
  std::u16string lone_surrogate = (dir_ / "x").u16string();
  // A high surrogate with no low one after it is not valid UTF-16, so the path must be refused.
  lone_surrogate += char16_t(0xD800);
  EXPECT_FALSE(Sha256File(lone_surrogate, digest, &size));
  // All four failed calls were given this variable, so one check covers them.
  EXPECT_EQ(size, 7u);
}

}  // namespace
}  // namespace vyr::patch
