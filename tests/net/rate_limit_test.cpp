// The shared speed limit: a wait ends as soon as the player lifts the limit or the run is
// cancelled, not when the debt run up under the old limit is paid.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/rate_limit.h"

namespace vyr::patcher {
namespace {

TEST(RateLimit, LiftingTheLimitOrCancellingEndsAWait) {
  for (bool lift : {true, false}) {
    SCOPED_TRACE(lift ? "limit lifted" : "cancelled");
    RateLimit limit;
    limit.Set(1);  // one byte a second: the piece below would take eleven days to pay
    std::atomic<bool> cancel{false};
    std::atomic<bool> returned{false};
    std::thread reader([&] {
      limit.Pay(1 << 20, cancel);
      returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    if (lift) {
      limit.Set(0);
    } else {
      cancel = true;
    }
    reader.join();  // a wait that does not end hangs here until the test's time-out
    EXPECT_TRUE(returned.load());
  }
}


}  // namespace
}  // namespace vyr::patcher
