// What both HTTP backends share: fixed settings, the local-host rule and error texts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vyr::patcher::http {

inline constexpr char kUserAgent[] = "VYR-Patcher/1.0";
inline constexpr char kNoCacheHeader[] = "Cache-Control: no-cache";
inline constexpr unsigned kConnectTimeoutMs = 15000;
inline constexpr unsigned kSendTimeoutMs = 20000;
inline constexpr unsigned kReceiveTimeoutMs = 30000;
inline constexpr size_t kMaxHost = 255;
inline constexpr size_t kMaxPath = 2047;
inline constexpr size_t kMaxQuery = 1023;
// Redirects followed within one request.
inline constexpr int kMaxRedirects = 10;
// An attempt ends like a stall when it moves fewer bytes than this per second on average
// over the receive time-out: far below any real connection, yet a trickling server can
// no longer hold a run for hours.
inline constexpr uint64_t kRateFloorBytesPerSecond = 1024;

// Plain HTTP is only for a server on this machine; the names are compared exactly.
bool IsLocalHost(std::u16string_view host);

// "Range: bytes=N-", the open-ended range from offset to the end; with an end (exclusive),
// the bounded range "Range: bytes=N-M" with M = end - 1.
std::string RangeHeader(uint64_t offset, uint64_t end = UINT64_MAX);

// Whether a 206 answers the bounded range [offset, end) exactly: its Content-Range reads
// "bytes offset-(end - 1)/TOTAL" (or "/*").
bool RangeIsExactly(std::string_view contentRange, bool present, uint64_t offset, uint64_t end);

// Whether a 206 answers the range asked for: its Content-Range ("bytes N-M/T") starts at
// offset. Without the header only a request from byte 0 is answered.
bool RangeStartsAt(std::string_view contentRange, bool present, uint64_t offset);

// "STEP failed (CODE)".
std::u16string StepFailed(std::string_view step, unsigned long code);
std::u16string StatusText(int32_t status);  // "HTTP 404"
std::u16string BadAddress(const std::u16string& url);

// Watches one attempt from its start: it has stalled once the bytes moved over the last
// receive time-out (a sliding window) stay below the rate floor's worth, and no byte at
// all for that long is the plainest case. Times are steady-clock milliseconds.
class TransferWatch {
 public:
  explicit TransferWatch(uint64_t startMs);
  // moved: bytes received so far. False once the attempt has stalled.
  bool Moving(uint64_t nowMs, uint64_t moved);

 private:
  struct Sample {
    uint64_t ms;
    uint64_t moved;
  };
  uint64_t startMs_;
  std::deque<Sample> samples_;  // oldest first; the first one is at or before the window
};

uint64_t SteadyMs();

// The absolute address a redirect's Location names, seen from the address it came from.
std::u16string ResolveLocation(const std::u16string& base, const std::u16string& location);

inline constexpr char kTooManyRedirects[] = "too many redirects";
inline constexpr char kOnlyHttps[] = "only https:// addresses are allowed";
inline constexpr char kRangeIgnored[] = "the server ignored the range request";
inline constexpr char kWrongRange[] = "the server sent another range than the one asked for";
inline constexpr char kWrongLength[] = "the server sent a body of another length than the range asked for";
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kStopped[] = "stopped";

}  // namespace vyr::patcher::http
