// The patcher log on disk: line format, UTF-8, rotation at the exact limit, a data folder
// that cannot be made, and writers on many threads.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_env.h"
#include "test_files.h"
#include "platform/file_ops.h"
#include "platform/patch_log.h"
#include "platform/utf.h"

namespace fs = std::filesystem;

namespace vyr::patcher {
namespace {

const std::regex kPrefix("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");

class PatchLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    launcher_ = test::ScratchDir(std::string("patch_log_") + info->name());
    log.emplace(launcher_.u16string());
    log_ = launcher_ / "data" / "patcher_log.txt";
  }

  std::string Log() const { return test::ReadBinaryFile(log_); }

  // The log's lines without their time prefix; every line must have one and end in CR LF.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    const std::string text = Log();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "unterminated line";
      if (end == std::string::npos) break;
      const std::string line = text.substr(start, end - start);
      std::smatch match;
      EXPECT_TRUE(std::regex_search(line, match, kPrefix) && match.position(0) == 0) << line;
      messages.push_back(line.size() >= 20 ? line.substr(20) : line);
      start = end + 2;
    }
    return messages;
  }

  fs::path launcher_;
  fs::path log_;
  std::optional<PatchLog> log;
};

TEST_F(PatchLogTest, LineIsLocalTimeMessageAndCrLf) {
  const std::time_t before = std::time(nullptr);
  log->Write(u"update started");
  const std::time_t after = std::time(nullptr);
  const std::string text = Log();
  ASSERT_EQ(text.size(), 20u + 14u + 2u) << text;
  EXPECT_EQ(text.substr(20), "update started\r\n");
  // The prefix is the local time of the write, to the second.
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t) {
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S ", std::localtime(&t));
    matched = matched || text.substr(0, 20) == expected;
  }
  EXPECT_TRUE(matched) << text;

  log->Write(u"manifest 12 ok, 3 files");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"update started", "manifest 12 ok, 3 files"}));
  EXPECT_EQ(log->Path(), log_.u16string());
}

TEST_F(PatchLogTest, TextIsWrittenAsUtf8WithReplacementForUnpairedSurrogates) {
  log->Write(u"download maps/\u041A\u0430\u0440\u0442\u0430.vpak (attempt 1): HTTP 404");
  log->Write(u"bad \xD800 name \xDC01");
  log->Write(u"");
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "download maps/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.vpak "
                            "(attempt 1): HTTP 404",
                            "bad \xEF\xBF\xBD name \xEF\xBF\xBD", ""}));
  EXPECT_NE(Log().substr(0, 3), "\xEF\xBB\xBF") << "no byte order mark";
  // A line feed inside a message comes out as CR LF, as a Windows text stream writes it.
  log->Write(u"two\nlines");
  const std::string text = Log();
  EXPECT_EQ(text.substr(text.size() - 12), "two\r\nlines\r\n");
}

TEST_F(PatchLogTest, ALogOfExactlyTheLimitIsKeptOneByteMoreIsDeleted) {
  fs::create_directories(log_.parent_path());
  const std::string full(PatchLog::kSizeLimit, 'x');
  test::WriteBinaryFile(log_, full);
  log->Write(u"kept");
  const std::string grown = Log();
  ASSERT_EQ(grown.size(), PatchLog::kSizeLimit + 20 + 6);
  EXPECT_EQ(grown.substr(0, full.size()), full);
  EXPECT_EQ(grown.substr(grown.size() - 6), "kept\r\n");

  // Now past the limit: deleted before the next line, which starts a new file.
  log->Write(u"fresh");
  EXPECT_EQ(Messages(), std::vector<std::string>{"fresh"});

  test::WriteBinaryFile(log_, std::string(PatchLog::kSizeLimit + 1, 'y'));
  log->Write(u"after rotation");
  EXPECT_EQ(Messages(), std::vector<std::string>{"after rotation"});
}

TEST_F(PatchLogTest, CreatesTheDataFolderAndNeverHoldsTheFileOpen) {
  ASSERT_FALSE(fs::exists(launcher_ / "data"));
  log->Write(u"one");
  ASSERT_TRUE(fs::is_regular_file(log_));
  // Between lines the file can be moved and deleted, as a user might while it runs.
  FileError error;
  const std::u16string moved = (launcher_ / "moved.txt").u16string();
  ASSERT_TRUE(MovePath(log_.u16string(), moved, 0, error)) << error.Text();
  log->Write(u"two");
  ASSERT_TRUE(RemoveFile(log_.u16string(), error)) << error.Text();
  log->Write(u"three");
  EXPECT_EQ(Messages(), std::vector<std::string>{"three"});
  EXPECT_EQ(test::ReadBinaryFile(launcher_ / "moved.txt").substr(20), "one\r\n");
}

TEST_F(PatchLogTest, WhenTheDataFolderCannotBeMadeTheLineIsLost) {
  // A file where the data folder should be stops the folder's creation (also as root,
  // where permissions would not).
  test::WriteBinaryFile(launcher_ / "data", "not a folder");
  log->Write(u"lost");
  EXPECT_EQ(test::ReadBinaryFile(launcher_ / "data"), "not a folder");

  // A folder where the log file should be: nothing is written, nothing is deleted.
  fs::remove(launcher_ / "data");
  fs::create_directories(log_ / "inside");
  log->Write(u"lost too");
  EXPECT_TRUE(fs::is_directory(log_ / "inside"));
}

#ifndef _WIN32
// Only a file has a size to judge: a pipe at the log path is removed, not written into
// (a writer would wait there for a reader that may never come).
TEST_F(PatchLogTest, SomethingOtherThanAFileAtTheLogPathIsReplaced) {
  fs::create_directories(log_.parent_path());
  ASSERT_EQ(mkfifo(log_.c_str(), 0600), 0);
  // A reader keeps an unfixed writer from blocking, so a regression fails instead of hanging.
  const int reader = open(log_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  log->Write(u"after the pipe");
  close(reader);
  EXPECT_TRUE(fs::is_regular_file(log_));
  EXPECT_EQ(Messages(), std::vector<std::string>{"after the pipe"});
}
#endif

TEST_F(PatchLogTest, WritersOnManyThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 150;
  // Half of them through a second log of the same folder: the lock is the process's.
  const PatchLog other(launcher_.u16string());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const PatchLog& writer = t % 2 == 0 ? *log : other;
      for (int i = 0; i < kLines; ++i) {
        writer.Write(u"thread " + ToUtf16(std::to_string(t)) + u" line " +
                        ToUtf16(std::to_string(i)) + u" \u0416");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string& message : messages) {
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(message.c_str(), "thread %d line %d", &t, &i), 2) << message;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++) << "each thread's lines keep their order";
    EXPECT_EQ(message.substr(message.size() - 3), " \xD0\x96");
  }
}

}  // namespace
}  // namespace vyr::patcher
