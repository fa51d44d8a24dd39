// HttpClient against nginx and the fault server that tests/servers/with-servers starts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "net/http_client.h"
#include "test_env.h"

namespace vyr::patcher {
namespace {

namespace fs = std::filesystem;

// Drives HttpClient::Get against live servers and checks what reaches the sink along with the
// status, error text and flags of the result. A test writes its files into the directory both
// servers serve, leaves the fault server its rules in a JSON file there, and then fetches; the
// rules have to be in place before the request they shape. The fixture's Fetch records a transfer
// made on the test's own thread, while Background does the same on a thread and client of its own
// for cases that must wait or be cancelled side by side. Expected bodies are computed again from a
// size and seed, so resumed and cut-off transfers can be compared byte for byte.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::string U8(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

// Platform-failure step names of this build's backend.
#ifdef _WIN32
const std::string kRequestStep = "request";
// Tests compare the start of an error with this name followed by " failed", so it has to match the
// backend's wording exactly.
const std::string kReadStep = "WinHttpReadData";
#else
const std::string kRequestStep = "request";
const std::string kReadStep = "read";
#endif

// Wine's ntdll exports wine_get_version and the one in Windows does not, so finding the symbol
// tells the two apart at run time. Builds for other systems answer false.
bool UnderWine() {
#ifdef _WIN32
  // GetModuleHandleW finds a module that is already loaded and adds no reference, so there is no
  // handle to free.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// The same size and seed give the same bytes on every run, and a shorter pattern is a prefix of a
// longer one with that seed. The arithmetic is unsigned, so its overflow wraps by definition.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat quickly: the lowest
    // byte comes round every 256 steps, and a body shifted by 256 bytes would then look right.
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The sink fills everything except result. A piece the sink refuses is counted in calls and
// largestPiece but is missing from body.
struct Fetched {
  HttpResult result;
  std::string body;
  int calls = 0;
  uint64_t largestPiece = 0;
  bool emptyPiece = false;
};

// googletest builds a new fixture for each test, so client_ starts fresh every time, whereas the
// files on disk outlive a test. SetUp therefore resets the rules and the log.
class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    www_ = test::EnvPath("VYR_TEST_WWW");
    // A fatal failure in SetUp keeps the test body from running. It has to come before SetFaults,
    // which with an empty www_ would write into the working directory.
    ASSERT_FALSE(www_.empty()) << "run through tests/servers/with-servers";
    nginx_ = test::EnvText("VYR_TEST_NGINX_URL");
    https_ = test::EnvText("VYR_TEST_NGINX_HTTPS_URL");
    fault_ = test::EnvText("VYR_TEST_FAULT_URL");
    // An empty rule list undoes whatever the previous test told the fault server to do.
    SetFaults("[]");
    std::error_code ignored;
    // The overload with an error code does not throw, so a log that is missing or cannot be
    // removed does not end the test here.
    fs::remove(www_ / "_requests.log", ignored);
  }

  void Put(const std::string& name, const std::string& bytes) {
    // name may contain directories, as in "files/whole.bin"; an ofstream does not create them
    // itself.
    fs::create_directories((www_ / name).parent_path());
    // The stream is a temporary that closes at the end of this statement, so its buffer is flushed
    // before a later Fetch asks for the file. Binary mode keeps Windows from turning "\n" into
    // "\r\n".
    std::ofstream(www_ / name, std::ios::binary) << bytes;
  }

  // The fault server reads its rules at every request; write them whole, then rename.
  void SetFaults(const std::string& json) {
    std::ofstream(www_ / "_faults.json.new", std::ios::binary) << json;
    // Both names lie in the same directory, so the rename replaces the rules in one step and a
    // request sees either the old list or the new one.
    fs::rename(www_ / "_faults.json.new", www_ / "_faults.json");
  }

  // Lets a test drop the requests it has made so far and count from here on.
  static void ClearLogOf(const fs::path& www) {
    std::error_code ignored;
    fs::remove(www / "_requests.log", ignored);
  }

  // One line per request: method, target, Range, User-Agent, Cache-Control.
  std::vector<std::vector<std::string>> RequestLog() {
    // The file is read afresh on each call, and a log that does not exist gives an empty list.
    // Callers check the number of lines before they index into them.
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(www_ / "_requests.log", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::stringstream split(line);
      std::string field;
      while (std::getline(split, field, '\t')) fields.push_back(field);
      lines.push_back(fields);
    }
    return lines;
  }

  // stopAfter: the sink refuses the piece with this number (1-based); cancelAfter: the
  // cancel flag is set while this piece is delivered.
  Fetched Fetch(const std::string& url, uint64_t offset, int stopAfter = 0, int cancelAfter = 0,
                bool cancelFirst = false, uint64_t end = HttpClient::kToEnd) {
    // The sink and the cancel flag refer to locals of this call, so this relies on Get being done
    // with both when it returns.
    Fetched f;
    std::atomic<bool> cancel{cancelFirst};
    f.result = client_.Get(
        U16(url), offset,
        [&](const char* data, uint64_t size) {
          // Counting comes first, so the first piece is number 1 and the default 0 of stopAfter
          // and cancelAfter never matches.
          ++f.calls;
          if (size == 0) f.emptyPiece = true;
          f.largestPiece = std::max(f.largestPiece, size);
          // Returns before the append: with stopAfter 1 the result is one call and an empty body.
          if (f.calls == stopAfter) return false;
          f.body.append(data, size);
          // The piece is kept and the sink still returns true, so the transfer can end early only
          // because the client notices the flag, not because the sink refused.
          if (f.calls == cancelAfter) cancel = true;
          return true;
        },
        cancel, end);
    return f;
  }

  fs::path www_;
  // Base addresses that end in "/", which is why tests append paths without a leading slash.
  std::string nginx_, https_, fault_;
  HttpClient client_;
};

TEST_F(HttpClientTest, WholeFileArrivesInOrderInBoundedPieces) {
  // 3145745 bytes is an odd length, so no even piece size divides it and the last piece has to be
  // a short one.
  const std::string content = Pattern(3 * 1024 * 1024 + 17, 1);
  Put("files/whole.bin", content);
  for (const std::string& base : {nginx_, fault_}) {
    SCOPED_TRACE(base);
    Fetched f = Fetch(base + "files/whole.bin", 0);
    EXPECT_TRUE(f.result.ok) << U8(f.result.error);
    EXPECT_EQ(f.result.status, 200);
    EXPECT_TRUE(f.result.error.empty());
    // Compared inside EXPECT_TRUE so that a failure prints the length instead of megabytes of
    // binary data.
    EXPECT_TRUE(f.body == content) << "got " << f.body.size() << " bytes";
    EXPECT_FALSE(f.emptyPiece);
    EXPECT_LE(f.largestPiece, HttpClient::kPieceSize);
  }
}

TEST_F(HttpClientTest, ResumesFromAnOffset) {
  const std::string content = Pattern(600000, 2);
  Put("files/resume.bin", content);
  for (const std::string& base : {nginx_, fault_}) {
    // The last offset is 599999 of 600000, which leaves a single byte to fetch.
    for (uint64_t offset : {uint64_t{1}, uint64_t{1000}, uint64_t{content.size() - 1}}) {
      SCOPED_TRACE(base + " offset " + std::to_string(offset));
      Fetched f = Fetch(base + "files/resume.bin", offset);
      EXPECT_TRUE(f.result.ok) << U8(f.result.error);
      EXPECT_EQ(f.result.status, 206);
      EXPECT_TRUE(f.body == content.substr(offset)) << "got " << f.body.size() << " bytes";
    }
  }
}

TEST_F(HttpClientTest, BoundedRangeIsTakenOnlyWhenItIsExactlyTheRangeAskedFor) {
  const std::string content = Pattern(700000, 12);
  Put("files/part.bin", content);
  const std::string path = "files/part.bin";
  struct Span {
    uint64_t from, to;
  };
  for (const std::string& base : {nginx_, fault_}) {
    // The end is exclusive: {0, 1} is one byte, {123457, 523457} is 400000 bytes from the middle,
    // and the last span is the final byte alone. A span starting at 0 must still be answered with
    // 206, since it has an end.
    for (Span span : {Span{0, 1}, Span{0, 300000}, Span{123457, 523457}, Span{content.size() - 1, content.size()}}) {
      SCOPED_TRACE(base + " " + std::to_string(span.from) + "-" + std::to_string(span.to));
      Fetched f = Fetch(base + path, span.from, 0, 0, false, span.to);
      EXPECT_TRUE(f.result.ok) << U8(f.result.error);
      EXPECT_EQ(f.result.status, 206);
      EXPECT_TRUE(f.body == content.substr(span.from, span.to - span.from)) << "got " << f.body.size() << " bytes";
    }
  }
  // Without this the requests of the loop above would be in the log too, and the count of one
  // below would not hold.
  ClearLogOf(www_);
  Fetch(fault_ + path, 100, 0, 0, false, 200);
  ASSERT_EQ(RequestLog().size(), 1u);
  // The Range header names its last byte inclusively, so the exclusive end 200 is sent as 199: 100
  // bytes in all.
  EXPECT_EQ(RequestLog()[0][2], "bytes=100-199");

  struct Case {
    const char* rule;
    int32_t status;
    std::string error;
    // Expected only where a 206 carried the wrong bytes or the wrong amount. An ignored range and
    // a dropped connection are told apart from that by leaving it false.
    bool wrongRange;
  };
  const std::string ignored = "the server ignored the range request";
  const std::string other = "the server sent another range than the one asked for";
  const std::string length = "the server sent a body of another length than the range asked for";
  // Each rule breaks the answer in one way. In the last, 5000 of the 20000 bytes asked for are
  // sent before the drop, so a read failure is expected rather than a length error.
  const Case cases[] = {
      {R"("ignore_range": true)", 200, ignored, false},
      {R"("range_from": 1000)", 206, other, true},
      {R"("extra": 100)", 206, length, true},
      {R"("short": 100)", 206, length, true},
      {R"("drop_after": 5000)", 206, kReadStep + " failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    SetFaults(std::string(R"([{"path": "/files/part.bin", )") + c.rule + "}]");
    // Both starts differ from the 1000 that the range_from rule answers with. Start 0 also shows
    // that a plain 200 is refused when the request had an end.
    for (uint64_t from : {uint64_t{0}, uint64_t{50000}}) {
      Fetched f = Fetch(fault_ + path, from, 0, 0, false, from + 20000);
      EXPECT_FALSE(f.result.ok);
      EXPECT_EQ(f.result.status, c.status);
      // Compares as many characters as the expected text has, because a read failure goes on with
      // a code in parentheses that differs between backends.
      EXPECT_EQ(U8(f.result.error).substr(0, c.error.size()), c.error);
      EXPECT_EQ(f.result.wrongRange, c.wrongRange);
      // Even when the server sends 100 bytes too many, the sink must not receive more than the
      // 20000 asked for.
      EXPECT_LE(f.body.size(), 20000u);
      if (c.status == 200) {
        // The 200 answer starts at byte 0 of the file, so handing over any of it would put wrong
        // bytes at the offset.
        EXPECT_TRUE(f.body.empty());
      }
    }
  }
}

TEST_F(HttpClientTest, SendsUserAgentNoCacheAndRangeOnlyWhenResuming) {
  Put("files/h.bin", Pattern(5000, 3));
  Fetch(fault_ + "files/h.bin?t=123", 0);
  // No end is given, so the range stays open and goes out as "bytes=4096-". The request from
  // offset 0 above sends no Range at all, which the log shows as "-".
  Fetch(fault_ + "files/h.bin", 4096);
  auto log = RequestLog();
  // Fatal, because the checks below index both entries.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::vector<std::string>{"GET", "/files/h.bin?t=123", "-",
                                              "VYR-Patcher/1.0", "no-cache"}));
  EXPECT_EQ(log[1], (std::vector<std::string>{"GET", "/files/h.bin", "bytes=4096-",
                                              "VYR-Patcher/1.0", "no-cache"}));
}

TEST_F(HttpClientTest, RefusedAnswersNeverReachTheSink) {
  const std::string content = Pattern(300000, 4);
  Put("files/f.bin", content);
  struct Case {
    std::string name, faults, url;
    uint64_t offset;
    std::string error;
    int32_t status;
  };
  // Offset 1000 makes a request ranged and 0 makes it whole, so refusals are covered for both
  // kinds. The last case asks from 300010 in a file of 300000 bytes, which nginx itself answers
  // with 416.
  const std::vector<Case> cases = {
      {"ranged 200", R"([{"path": "/files/f.bin", "ignore_range": true}])", fault_ + "files/f.bin",
       1000, "the server ignored the range request", 200},
      {"403", R"([{"path": "/files/f.bin", "status": 403}])", fault_ + "files/f.bin", 0,
       "HTTP 403", 403},
      {"404 fault", R"([{"path": "/files/f.bin", "status": 404}])", fault_ + "files/f.bin", 0,
       "HTTP 404", 404},
      {"500", R"([{"path": "/files/f.bin", "status": 500}])", fault_ + "files/f.bin", 1000,
       "HTTP 500", 500},
      {"416 fault", R"([{"path": "/files/f.bin", "status": 416}])", fault_ + "files/f.bin", 1000,
       "HTTP 416", 416},
      {"404 nginx", "[]", nginx_ + "files/missing.bin", 0, "HTTP 404", 404},
      {"416 nginx past the end", "[]", nginx_ + "files/f.bin", content.size() + 10, "HTTP 416",
       416},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFaults(c.faults);
    Fetched f = Fetch(c.url, c.offset);
    EXPECT_FALSE(f.result.ok);
    EXPECT_EQ(U8(f.result.error), c.error);
    EXPECT_EQ(f.result.status, c.status);
    // Separates a server that cannot resume from other refusals: the flag is set for the 200
    // answer to a ranged request and stays false for the error statuses.
    EXPECT_EQ(f.result.rangeIgnored, c.name == "ranged 200");
    EXPECT_FALSE(f.result.brokeOff);
    // An error page has a body as well; one sink call here would mean that it could end up in the
    // caller's file.
    EXPECT_EQ(f.calls, 0);
  }
}

TEST_F(HttpClientTest, PartialAnswerToAWholeRequestIsRead) {
  const std::string content = Pattern(70000, 5);
  Put("files/p.bin", content);
  // Offset 0 without an end sends no Range, yet the server says 206. The client accepts that,
  // since the body still starts at the first byte.
  SetFaults(R"([{"path": "/files/p.bin", "status": 206}])");
  Fetched f = Fetch(fault_ + "files/p.bin", 0);
  EXPECT_TRUE(f.result.ok) << U8(f.result.error);
  EXPECT_EQ(f.result.status, 206);
  EXPECT_TRUE(f.body == content);
}

TEST_F(HttpClientTest, EmptyBodyIsOkWithoutSinkCalls) {
  Put("files/empty.bin", "");
  for (const std::string& base : {nginx_, fault_}) {
    SCOPED_TRACE(base);
    Fetched f = Fetch(base + "files/empty.bin", 0);
    EXPECT_TRUE(f.result.ok) << U8(f.result.error);
    EXPECT_EQ(f.result.status, 200);
    // Success without a single sink call means a caller cannot count on the sink to notice that
    // the transfer happened.
    EXPECT_EQ(f.calls, 0);
  }
}

TEST_F(HttpClientTest, SinkRefusalAndCancelStopAtOnce) {
  const std::string content = Pattern(4 * 1024 * 1024, 6);
  Put("files/big.bin", content);
  const std::string url = nginx_ + "files/big.bin";

  Fetched refused = Fetch(url, 0, /*stopAfter=*/1);
  EXPECT_FALSE(refused.result.ok);
  // The error text is what tells a refusal by the sink ("stopped") from the flag ("cancelled"); ok
  // and status are the same for both.
  EXPECT_EQ(U8(refused.result.error), "stopped");
  EXPECT_EQ(refused.result.status, 200);
  EXPECT_EQ(refused.calls, 1);

  Fetched cancelled = Fetch(url, 0, 0, /*cancelAfter=*/1);
  EXPECT_FALSE(cancelled.result.ok);
  EXPECT_EQ(U8(cancelled.result.error), "cancelled");
  EXPECT_EQ(cancelled.result.status, 200);
  // Most of the 4 MiB is still to come when the flag goes up during the first piece, so a count of
  // one shows that the flag is looked at before the next piece is delivered.
  EXPECT_EQ(cancelled.calls, 1);

  Fetched early = Fetch(url, 1000, 0, 0, /*cancelFirst=*/true);
  EXPECT_FALSE(early.result.ok);
  EXPECT_EQ(U8(early.result.error), "cancelled");
  // A flag set before the call may end it while it still waits for the status line.
  EXPECT_TRUE(early.result.status == 206 || early.result.status == 0) << early.result.status;
  EXPECT_EQ(early.calls, 0);

  // The client is still usable after requests it broke off.
  Fetched after = Fetch(url, content.size() - 10);
  // This fetch uses the same client_ as the three broken-off ones, so leftovers of an old transfer
  // would show up in these ten bytes.
  EXPECT_TRUE(after.result.ok) << U8(after.result.error);
  EXPECT_TRUE(after.body == content.substr(content.size() - 10));
}

TEST_F(HttpClientTest, DroppedConnectionIsAReadFailureKeepingWhatArrived) {
  const std::string content = Pattern(1000000, 7);
  Put("files/drop.bin", content);
  SetFaults(R"([{"path": "/files/drop.bin", "drop_after": 200000, "times": 1}])");
  Fetched f = Fetch(fault_ + "files/drop.bin", 0);
  EXPECT_FALSE(f.result.ok);
  // rfind with position 0 can match only at the very start, so the comparison with 0 means "begins
  // with". The code after the parenthesis is left open.
  EXPECT_EQ(U8(f.result.error).rfind(kReadStep + " failed (", 0), 0u) << U8(f.result.error);
  EXPECT_EQ(f.result.status, 200);
  EXPECT_TRUE(f.result.brokeOff);
  // An upper bound, because how many of the 200000 bytes are handed over before the drop is
  // noticed is not fixed. What did arrive must be a true prefix, or resuming from its length would
  // join the wrong bytes.
  EXPECT_LE(f.body.size(), 200000u);
  EXPECT_TRUE(f.body == content.substr(0, f.body.size()));

  // The rule was for one request only: resuming now gets the rest.
  Fetched rest = Fetch(fault_ + "files/drop.bin", f.body.size());
  EXPECT_TRUE(rest.result.ok) << U8(rest.result.error);
  // The two bodies together must give the file with no gap and no overlap, which is what a caller
  // resuming from its stored length depends on.
  EXPECT_TRUE(f.body + rest.body == content);
}

TEST_F(HttpClientTest, NoServerIsARequestFailure) {
  Fetched f = Fetch(test::EnvText("VYR_TEST_CLOSED_URL") + "manifest.vyr", 0);
  EXPECT_FALSE(f.result.ok);
  EXPECT_EQ(U8(f.result.error).rfind(kRequestStep + " failed (", 0), 0u) << U8(f.result.error);
  // Status 0 means that no status line was received.
  EXPECT_EQ(f.result.status, 0);
}

TEST_F(HttpClientTest, AddressRules) {
  const std::string port = nginx_.substr(nginx_.rfind(':') + 1);  // "PORT/"
  const std::string longHost(256, 'a');
  struct Case {
    std::string url, error;
  };
  const std::vector<Case> cases = {
      {"http://example.com/manifest.vyr", "only https:// addresses are allowed"},
      {"http://LOCALHOST:" + port + "manifest.vyr", "only https:// addresses are allowed"},
      {"http://Localhost:" + port + "manifest.vyr", "only https:// addresses are allowed"},
      {"http://127.0.0.2:" + port + "manifest.vyr", "only https:// addresses are allowed"},
      {"ftp://localhost/manifest.vyr", "bad address ftp://localhost/manifest.vyr"},
      {"https://" + longHost + "/x", "bad address https://" + longHost + "/x"},
      {"no address at all", "bad address no address at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Fetched f = Fetch(c.url, 0);
    EXPECT_FALSE(f.result.ok);
    EXPECT_EQ(U8(f.result.error), c.error);
    EXPECT_EQ(f.result.status, 0);
  }
  // port ends in "/", so the path is 2101 characters long, above the limit tested below. The error
  // repeats the whole address.
  std::string longPath = "http://localhost:" + port + std::string(2100, 'p');
  EXPECT_EQ(U8(Fetch(longPath, 0).result.error), "bad address " + longPath);

  Put("files/local.bin", "local");
  // The longest path (with its "/") and query part (with its "?") that still pass, and one
  // character more: both backends draw the line at the same place.
  const std::string local = "http://127.0.0.1:" + port;
  const std::string file = local + "files/local.bin?";
  struct Limit {
    std::string url;
    bool refused;
  };
  // Counting the "/" or "?", 2046 + 1 = 2047 path characters pass and 2048 are refused; 1022 + 1 =
  // 1023 query characters pass and 1024 are refused.
  const std::vector<Limit> limits = {
      {local + std::string(2046, 'p'), false},
      {local + std::string(2047, 'p'), true},
      {file + std::string(1022, 'q'), false},
      {file + std::string(1023, 'q'), true},
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.url.size());
    const std::string error = U8(Fetch(limit.url, 0).result.error);
    // Checks just whether the address was refused. The long path that passes names no file, so its
    // fetch may still fail for another reason. The message is cut to 40 characters because the
    // error can hold the whole address.
    EXPECT_EQ(error == "bad address " + limit.url, limit.refused) << error.substr(0, 40);
  }
  for (std::string host : {"localhost", "127.0.0.1"}) {
    Fetched f = Fetch("http://" + host + ":" + port + "files/local.bin", 0);
    EXPECT_TRUE(f.result.ok) << host << ": " << U8(f.result.error);
    EXPECT_EQ(f.body, "local");
  }
  // Allowed as plain HTTP even though nothing listens there.
  // Wine's WinHttpCrackUrl splits no IPv6 literal (its host comes out as "["), so there
  // the address is refused, which errs on the safe side.
  if (!UnderWine()) {
    Fetched v6 = Fetch("http://[::1]:" + port + "files/local.bin", 0);
    EXPECT_NE(U8(v6.result.error), "only https:// addresses are allowed");
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedButNeverDownFromHttps) {
  Put("files/target.bin", "target bytes");
  // The raw string is split around nginx_, so the quote before the address closes in the second
  // half, after target.bin.
  SetFaults(R"([{"path": "/moved", "redirect": ")" + nginx_ + R"(files/target.bin"}])");
  Fetched followed = Fetch(fault_ + "moved", 0);
  EXPECT_TRUE(followed.result.ok) << U8(followed.result.error);
  EXPECT_EQ(followed.body, "target bytes");

  // A redirect leads only where an address given directly may: "LOCALHOST" reaches this
  // machine too, but is not one of the names plain HTTP is allowed for.
  const std::string port = nginx_.substr(nginx_.rfind(':') + 1);  // "PORT/"
  const std::string elsewhere = "http://LOCALHOST:" + port + "files/target.bin";
  // Confirms that the address is refused when given directly; without that, the redirect check
  // below would prove nothing.
  ASSERT_EQ(U8(Fetch(elsewhere, 0).result.error), "only https:// addresses are allowed");
  SetFaults(R"([{"path": "/away", "redirect": ")" + elsewhere + R"("},
                {"path": "/relative", "redirect": "/files/target.bin"},
                {"path": "/loop", "redirect": "/loop"}])");
  Fetched away = Fetch(fault_ + "away", 0);
  EXPECT_FALSE(away.result.ok);
  // A redirect that is not allowed is handed back as its own status, unlike a loop, which ends
  // with status 0 and a text of its own.
  EXPECT_EQ(U8(away.result.error), "HTTP 302");
  EXPECT_EQ(away.result.status, 302);
  EXPECT_EQ(away.calls, 0);
  // A relative Location is read against the address it came from.
  Fetched relative = Fetch(fault_ + "relative", 0);
  EXPECT_TRUE(relative.result.ok) << U8(relative.result.error);
  EXPECT_EQ(relative.body, "target bytes");
  // A redirect loop ends as a request failure that says so.
  Fetched loop = Fetch(fault_ + "loop", 0);
  EXPECT_FALSE(loop.result.ok);
  EXPECT_EQ(loop.result.status, 0);
  EXPECT_EQ(U8(loop.result.error), "too many redirects");

  // Skipping leaves the function here, so the plain HTTP checks above have already run and a
  // failure among them still counts.
  if (test::EnvText("VYR_TEST_CA_TRUSTED") != "1") GTEST_SKIP() << "test CA not trusted";
  SetFaults(R"([{"path": "/up", "redirect": ")" + https_ + R"(files/target.bin"}])");
  Fetched up = Fetch(fault_ + "up", 0);
  EXPECT_TRUE(up.result.ok) << U8(up.result.error);
  EXPECT_EQ(up.body, "target bytes");

  Fetched down = Fetch(https_ + "_to_http/files/target.bin", 0);
  EXPECT_FALSE(down.result.ok);
  // The redirect is not followed: the 302 itself is the answer. Wine's WinHTTP fails
  // the wait for the response with ERROR_WINHTTP_REDIRECT_FAILED instead.
  if (UnderWine() && down.result.status == 0) {
    // Accepts the Wine outcome only when no status came back. If Wine does report the 302, the
    // stricter checks below apply there too.
    EXPECT_EQ(U8(down.result.error), "request failed (12156)");
  } else {
    EXPECT_EQ(U8(down.result.error), "HTTP 302");
    EXPECT_EQ(down.result.status, 302);
  }
  EXPECT_EQ(down.calls, 0);
}

TEST_F(HttpClientTest, HttpsThroughNginx) {
  if (test::EnvText("VYR_TEST_CA_TRUSTED") != "1") GTEST_SKIP() << "test CA not trusted";
  const std::string content = Pattern(2 * 1024 * 1024 + 3, 8);
  Put("files/tls.bin", content);
  Fetched whole = Fetch(https_ + "files/tls.bin", 0);
  EXPECT_TRUE(whole.result.ok) << U8(whole.result.error);
  EXPECT_EQ(whole.result.status, 200);
  // Pieces arrive in the order of the file over TLS as well, so plain appending in the sink
  // rebuilds it.
  EXPECT_TRUE(whole.body == content);
  EXPECT_LE(whole.largestPiece, HttpClient::kPieceSize);

  Fetched tail = Fetch(https_ + "files/tls.bin", 123456);
  EXPECT_TRUE(tail.result.ok) << U8(tail.result.error);
  EXPECT_EQ(tail.result.status, 206);
  EXPECT_TRUE(tail.body == content.substr(123456));
}

TEST_F(HttpClientTest, HttpsRefusesCertificatesThatDoNotCheckOut) {
  if (test::EnvText("VYR_TEST_CA_TRUSTED") != "1") GTEST_SKIP() << "test CA not trusted";
  Put("files/x.bin", "secret");
  // The trusted certificate names only "localhost": the same server as 127.0.0.1 is not
  // the server it names. A self-signed certificate is trusted by nobody.
  const std::string port = https_.substr(https_.rfind(':') + 1);
  // The first address fails on the name and the second on the issuer, so each of the two checks is
  // exercised by itself.
  for (const std::string& url : {"https://127.0.0.1:" + port + "files/x.bin",
                                 test::EnvText("VYR_TEST_NGINX_UNTRUSTED_URL") + "files/x.bin"}) {
    SCOPED_TRACE(url);
    Fetched f = Fetch(url, 0);
    EXPECT_FALSE(f.result.ok);
    EXPECT_EQ(U8(f.result.error).rfind(kRequestStep + " failed (", 0), 0u) << U8(f.result.error);
    EXPECT_EQ(f.result.status, 0);
    // Together with status 0 this shows that the connection ends before an answer is read, so none
    // of the file's bytes reach the caller.
    EXPECT_EQ(f.calls, 0);
  }
}

// A fetch on a client and thread of its own, so that slow cases wait side by side.
struct Background {
  // Written by the thread and read by the test without a lock, so it may be looked at only after
  // join.
  Fetched fetched;
  std::chrono::steady_clock::duration waited{};
  // Atomic because the test sets it while the client on the other thread reads it.
  std::atomic<bool> cancel{false};
  // Has to be joined before the object goes away, since destroying a joinable std::thread
  // terminates the program. The tests therefore join before their first check.
  std::thread thread;

  void Start(const std::string& url) {
    // url is copied into the lambda because the caller's string may be a temporary that is gone
    // before the thread runs. this is captured as a pointer, so the object must stay where it is.
    thread = std::thread([this, url] {
      auto start = std::chrono::steady_clock::now();
      HttpClient client;
      fetched.result = client.Get(
          U16(url), 0,
          [this](const char* data, uint64_t size) {
            ++fetched.calls;
            fetched.body.append(data, size);
            return true;
          },
          cancel);
      waited = std::chrono::steady_clock::now() - start;
    });
  }
};

#ifdef _WIN32
// 12002 is WinHTTP's time-out; Wine reports the socket's 10060 instead.
bool TimedOut(const std::string& step, const std::u16string& error) {
  return U8(error) == step + " failed (12002)" || U8(error) == step + " failed (10060)";
}
#else
// The step name separates a time-out before the status line from one in the body. The text is
// compared whole, so another failure at the same step does not pass as a time-out.
bool TimedOut(const std::string& step, const std::u16string& error) {
  return U8(error) == step + " failed (28)";
}
#endif

// Every slow case runs at once, each on its own client and thread, to keep the wait at
// one time-out. A stall and a trickle below the rate floor end alike, however fast the
// transfer started.
TEST_F(HttpClientTest, StallsAndTricklesTimeOutAfterThirtySeconds) {
  const std::string content = Pattern(1000000, 9);
  for (const char* name : {"stall", "silent", "trickle", "fast-then-trickle", "slow-but-fine"}) {
    Put(std::string("files/") + name + ".bin", content);
  }
  // Replaces the long file the loop has just written. At 2000 bytes a second 76000 bytes take 38
  // s, longer than the 30 s window, so success shows that the limit is on slowness and not on
  // total time.
  Put("files/slow-but-fine.bin", content.substr(0, 76000));
  // The stalls last 45 s, beyond the client's 30 s, so it is the client and not the server that
  // ends the wait. Rates 100 and 400 lie below the floor and 2000 above it.
  SetFaults(R"([{"path": "/files/stall.bin", "stall_after": 300000, "stall": 45},
                {"path": "/files/silent.bin", "stall_headers": 45},
                {"path": "/files/trickle.bin", "rate": 100},
                {"path": "/files/fast-then-trickle.bin", "rate_after": 300000, "rate": 400},
                {"path": "/files/slow-but-fine.bin", "rate": 2000}])");
  Background silent, trickle, fastThenTrickle, slowButFine;
  silent.Start(fault_ + "files/silent.bin");
  trickle.Start(fault_ + "files/trickle.bin");
  fastThenTrickle.Start(fault_ + "files/fast-then-trickle.bin");
  slowButFine.Start(fault_ + "files/slow-but-fine.bin");
  auto start = std::chrono::steady_clock::now();
  // Blocks this thread for the whole stall, so the background fetches have to be started before
  // it.
  Fetched f = Fetch(fault_ + "files/stall.bin", 0);
  auto waited = std::chrono::steady_clock::now() - start;
  for (Background* b : {&silent, &trickle, &fastThenTrickle, &slowButFine}) b->thread.join();

  // In the body: a read failure, and what arrived before the stall was handed over.
  EXPECT_FALSE(f.result.ok);
  EXPECT_EQ(f.result.status, 200);
  EXPECT_TRUE(f.result.brokeOff);
  EXPECT_TRUE(TimedOut(kReadStep, f.result.error)) << U8(f.result.error);
  EXPECT_TRUE(f.body == content.substr(0, 300000)) << "got " << f.body.size() << " bytes";
  // One second under the 30 s window, to leave room for timer inaccuracy.
  EXPECT_GE(waited, std::chrono::seconds(29));

  // Before the status line: a request failure without a status.
  EXPECT_FALSE(silent.fetched.result.ok);
  EXPECT_EQ(silent.fetched.result.status, 0);
  // brokeOff is reserved for a body that had begun; here not even the status line came.
  EXPECT_FALSE(silent.fetched.result.brokeOff);
  EXPECT_TRUE(TimedOut(kRequestStep, silent.fetched.result.error)) << U8(silent.fetched.result.error);
  EXPECT_EQ(silent.fetched.calls, 0);
  EXPECT_GE(silent.waited, std::chrono::seconds(29));

  // Trickles: bytes keep coming, too few of them; the attempt ends once a 30 s window
  // has seen them, not after the whole body (hours at these rates).
  for (Background* b : {&trickle, &fastThenTrickle}) {
    const Fetched& t = b->fetched;
    EXPECT_FALSE(t.result.ok);
    EXPECT_EQ(t.result.status, 200);
    EXPECT_TRUE(t.result.brokeOff);
    EXPECT_TRUE(TimedOut(kReadStep, t.result.error)) << U8(t.result.error);
    EXPECT_GT(t.calls, 0);
    EXPECT_TRUE(t.body == content.substr(0, t.body.size()));
    EXPECT_GE(b->waited, std::chrono::seconds(29));
    // A client that waited for the whole body would be far over this: the plain trickle alone
    // needs 1000000 / 100 = 10000 s.
    EXPECT_LT(b->waited, std::chrono::seconds(45));
    std::printf("trickle ended after %.1f s with %zu bytes\n",
                std::chrono::duration<double>(b->waited).count(), t.body.size());
  }
  // 2000 bytes a second is slow but above the floor: 76000 bytes arrive in full (38 s).
  EXPECT_TRUE(slowButFine.fetched.result.ok) << U8(slowButFine.fetched.result.error);
  EXPECT_TRUE(slowButFine.fetched.body == content.substr(0, 76000));
}

// A blocked wait ends promptly once the cancel flag is set, whatever it waits for, and
// says it was cancelled rather than timed out.
TEST_F(HttpClientTest, CancelEndsABlockedWaitAtOnce) {
  const std::string content = Pattern(500000, 11);
  Put("files/headers.bin", content);
  Put("files/body.bin", content);
  // Both stalls outlast the client's 30 s time-out, so an early end can come only from the cancel
  // flag.
  SetFaults(R"([{"path": "/files/headers.bin", "stall_headers": 40},
                {"path": "/files/body.bin", "stall_after": 100000, "stall": 40}])");
  Background connect, headers, body;
  // Nothing is expected back from this address, so the path does not matter; the fetch is there to
  // be waiting when the flag is set.
  connect.Start(test::EnvText("VYR_TEST_STUCK_URL") + "files/body.bin");
  headers.Start(fault_ + "files/headers.bin");
  body.Start(fault_ + "files/body.bin");
  // Gives the three fetches time to reach the point where they block. Cancelling too soon would
  // test the check at the start instead of the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto cancelledAt = std::chrono::steady_clock::now();
  connect.cancel = true;
  headers.cancel = true;
  body.cancel = true;
  // Each figure is taken after the joins before it, so it includes them: the body figure can never
  // be below the header one. They are upper bounds, which is enough for the limits below.
  auto latency = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count(); };
  connect.thread.join();
  double connectLatency = latency();
  headers.thread.join();
  double headersLatency = latency();
  body.thread.join();
  double bodyLatency = latency();
  std::printf("cancel latency: connect %.3f s, header wait %.3f s, body read %.3f s\n", connectLatency,
              headersLatency, bodyLatency);

  EXPECT_FALSE(connect.fetched.result.ok);
  EXPECT_EQ(U8(connect.fetched.result.error), "cancelled");
  EXPECT_EQ(connect.fetched.result.status, 0);
  EXPECT_LT(connectLatency, 5.0);

  EXPECT_FALSE(headers.fetched.result.ok);
  EXPECT_EQ(U8(headers.fetched.result.error), "cancelled");
  EXPECT_EQ(headers.fetched.calls, 0);
  EXPECT_FALSE(body.fetched.result.ok);
  EXPECT_EQ(U8(body.fetched.result.error), "cancelled");
  // The status line was received before the stall, and a cancel keeps it in the result.
  EXPECT_EQ(body.fetched.result.status, 200);
  EXPECT_TRUE(body.fetched.body == content.substr(0, body.fetched.body.size()));
  // Far below the 30 s time-out the wait used to last; the figure above is the measure.
  EXPECT_LT(headersLatency, 5.0);
  EXPECT_LT(bodyLatency, 5.0);
}

// What the engine's tests lean on: the fault server's other answers, seen by the client.
TEST_F(HttpClientTest, FaultServerMisbehavesAsTold) {
  const std::string content = Pattern(100000, 10);
  Put("files/s.bin", content);
  const std::string url = fault_ + "files/s.bin";

  SetFaults(R"([{"path": "/files/s.bin", "corrupt": true, "times": 1}])");
  Fetched corrupt = Fetch(url, 0);
  EXPECT_TRUE(corrupt.result.ok);
  // Fatal, because the byte at index 7 is read below.
  ASSERT_EQ(corrupt.body.size(), content.size());
  EXPECT_FALSE(corrupt.body == content);
  // The corrupt rule inverts the bits of this byte, 0x3C becoming 0xC3 for example, while length
  // and status stay right. Only a comparison of the content can notice it.
  EXPECT_EQ(static_cast<unsigned char>(corrupt.body[7]),
            static_cast<unsigned char>(content[7]) ^ 0xFFu);
  Fetched healed = Fetch(url, 0);  // "times": 1 has run out
  EXPECT_TRUE(healed.body == content);

  SetFaults(R"([{"path": "/files/*", "extra": 1000}])");
  Fetched more = Fetch(url, 99000);
  EXPECT_EQ(more.result.status, 206);
  // 1000 bytes are left from offset 99000 and the rule adds 1000 more. With no end given the
  // client passes on all 2000, whereas the same surplus on a bounded range is an error.
  EXPECT_EQ(more.body.size(), 2000u);
  EXPECT_TRUE(more.body.substr(0, 1000) == content.substr(99000));

  // In a raw string "\n" stays a backslash and an n, which JSON then reads as a newline. The
  // rule's path also matches when the request carries a query.
  SetFaults(R"([{"path": "/manifest.vyr", "body": "version 7\n"}])");
  EXPECT_EQ(Fetch(fault_ + "manifest.vyr?t=1", 0).body, "version 7\n");

  SetFaults(R"([{"path": "/files/s.bin", "rate": 200000}])");
  auto start = std::chrono::steady_clock::now();
  Fetched slow = Fetch(url, 0);
  EXPECT_TRUE(slow.body == content);
  // 100000 bytes at 200000 a second take about 0.5 s; the bound of 400 ms leaves some slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

}  // namespace
}  // namespace vyr::patcher
