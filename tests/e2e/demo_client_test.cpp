// The demo game client accepts exactly the ticket the launcher wrote, once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_env.h"
#include "ticket_check.h"

namespace fs = std::filesystem;

namespace {

// Thirty-two lower-case hex digits. The refused rows in the tables below vary this form by length,
// letter case or added bytes.
const std::string kTicket = "0123456789abcdef0123456789abcdef";

struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  bool accepted;
  // Compared only in accepted rows; in a refused row the empty text is a filler.
  const char* ticket;
};

TEST(DemoClientTicket, ArgumentsTakeOnlyTheLauncherForm) {
  const ArgumentCase cases[] = {
      {"launcher form", {"--patched=" + kTicket}, true, kTicket.c_str()},
      {"empty ticket", {"--patched="}, true, ""},
      {"no arguments", {}, false, ""},
      {"two arguments", {"--patched=" + kTicket, "--x"}, false, ""},
      {"without equals sign", {"--patched" + kTicket}, false, ""},
      {"other option", {"--ticket=" + kTicket}, false, ""},
  };
  for (const ArgumentCase& c : cases) {
    // Fresh strings for each row, so a message left by an earlier refusal cannot satisfy the check
    // for this one.
    std::string ticket, message;
    EXPECT_EQ(vyr::demo::TicketFromArguments(c.arguments, ticket, message), c.accepted) << c.name;
    if (c.accepted) EXPECT_EQ(ticket, c.ticket) << c.name;
    else EXPECT_FALSE(message.empty()) << c.name;
  }
}

// fileFound tells a missing file from an empty one, since content is empty in both cases. An empty
// ticket passes the argument test above, so refusing it is up to CheckTicket, as the last row
// expects.
struct TicketCase {
  const char* name;
  std::string ticket;
  bool fileFound;
  std::string content;
  bool accepted;
};

TEST(DemoClientTicket, FileMustHoldExactlyTheTicket) {
  // In the upper-case, 31-digit and 33-digit rows the file equals the ticket, so a plain
  // comparison would accept them: the form has to be checked too. kTicket.substr(1) drops the
  // first digit, which leaves 31.
  const TicketCase cases[] = {
      {"same ticket", kTicket, true, kTicket, true},
      {"other ticket", kTicket, true, "f123456789abcdef0123456789abcdef", false},
      {"file with line end", kTicket, true, kTicket + "\r\n", false},
      {"file with byte order mark", kTicket, true, "\xEF\xBB\xBF" + kTicket, false},
      {"empty file from a failed start", kTicket, true, "", false},
      {"no file", kTicket, false, "", false},
      {"upper-case ticket", "0123456789ABCDEF0123456789ABCDEF", true,
       "0123456789ABCDEF0123456789ABCDEF", false},
      {"31 digits", kTicket.substr(1), true, kTicket.substr(1), false},
      {"33 digits", kTicket + "0", true, kTicket + "0", false},
      {"empty ticket and empty file", "", true, "", false},
  };
  for (const TicketCase& c : cases) {
    std::string message;
    EXPECT_EQ(vyr::demo::CheckTicket(c.ticket, c.fileFound, c.content, message), c.accepted)
        << c.name;
    if (!c.accepted) {
      EXPECT_FALSE(message.empty()) << c.name;
    }
  }
}

// The real program, copied into an install folder of its own and started from elsewhere,
// as the launcher would start it.
class DemoClientProgram : public testing::Test {
 protected:
  // The client lies in install/ but runs with root_ as its working folder, so a client that looked
  // for data/ in the working folder would miss the ticket file. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    fs::path built = vyr::test::EnvPath("VYR_DEMO_CLIENT");
    ASSERT_TRUE(fs::is_regular_file(built)) << built;
    root_ = vyr::test::ScratchDir("demo_client");
    install_ = root_ / "install";
    fs::create_directories(install_ / "data");
    client_ = install_ / built.filename();
    fs::copy_file(built, client_);
  }

  void WriteTicketFile(const std::string& content) {
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the content is on disk before a client starts.
    std::ofstream(install_ / "data" / "patcher_ticket.txt", std::ios::binary) << content;
  }

  bool TicketFileExists() const { return fs::exists(install_ / "data" / "patcher_ticket.txt"); }

  // Returns only after the client has ended, so a later look at the ticket file sees the finished
  // result.
  int Run(const std::vector<std::string>& arguments) {
    return vyr::test::RunProgram(client_, arguments, root_);
  }

  fs::path root_, install_, client_;
};

TEST_F(DemoClientProgram, MatchingTicketStartsOnceAndIsUsedUp) {
  WriteTicketFile(kTicket);
  EXPECT_EQ(Run({"--patched=" + kTicket}), 0);
  EXPECT_FALSE(TicketFileExists());
  // Same argument as before; only the ticket file is gone, and that alone must turn 0 into 1.
  EXPECT_EQ(Run({"--patched=" + kTicket}), 1);
}

TEST_F(DemoClientProgram, WrongOrMissingTicketIsRefusedAndFileKept) {
  WriteTicketFile(kTicket);
  EXPECT_EQ(Run({"--patched=ffffffffffffffffffffffffffffffff"}), 1);
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(TicketFileExists());
  // Shows that the two refused starts left the ticket usable, not merely that some file remained.
  EXPECT_EQ(Run({"--patched=" + kTicket}), 0);
}

}  // namespace
