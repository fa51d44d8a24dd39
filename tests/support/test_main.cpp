// Test entry point shared by every test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "test_env.h"

#ifdef _WIN32
#include <windows.h>

// Wine reports exit code 0 for a crashed program: end with a code ctest sees as failure.
static LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

namespace {

// Removes the scratch folders made so far when what made them passed; a failure keeps
// its folders, and so does every test when VYR_KEEP_SCRATCH is set.
void ForgetScratch(bool passed) {
  auto& made = vyr::test::ScratchMade();
  if (passed && std::getenv("VYR_KEEP_SCRATCH") == nullptr) {
    for (const auto& dir : made) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }
  made.clear();
}

// Folders made outside a test (a suite's set-up) go when their suite ends.
class ScratchListener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    // A suite's folders stay while its tests run.
    suite_made_.insert(suite_made_.end(), vyr::test::ScratchMade().begin(),
                       vyr::test::ScratchMade().end());
    vyr::test::ScratchMade().clear();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    ForgetScratch(info.result() != nullptr && info.result()->Passed());
  }
  void OnTestSuiteEnd(const testing::TestSuite& suite) override {
    auto& made = vyr::test::ScratchMade();
    made.insert(made.end(), suite_made_.begin(), suite_made_.end());
    suite_made_.clear();
    ForgetScratch(suite.Passed());
  }

 private:
  std::vector<std::filesystem::path> suite_made_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(EndOnCrash);
#endif
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ScratchListener);
  return RUN_ALL_TESTS();
}
