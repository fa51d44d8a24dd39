// A blocking HTTPS GET client with byte ranges, fixed time-outs and cancellation.
// One client per update run, used from one thread. The body is streamed to a sink in
// pieces of at most 256 KiB; nothing of it is kept here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vyr::patcher {

class RateLimit;

// The outcome of one request.
struct HttpResult {
  bool ok = false;         // the whole body reached the sink
  int32_t status = 0;      // HTTP status; 0 when no response arrived
  std::u16string error;    // empty when ok; one English text otherwise
  // A 206 whose Content-Range does not start at the offset asked for, or (for a bounded
  // range) is not exactly the range asked for or comes with a body of another length.
  bool wrongRange = false;
  bool rangeIgnored = false;  // a 200 with the whole file to a request from an offset or for a range
  bool brokeOff = false;   // the body had begun and then broke off or stalled under the rate floor
};

// Receives each piece of the body in order, never with size 0. Returns false to stop.
using HttpSink = std::function<bool(const char* data, uint64_t size)>;

class HttpClient {
 public:
  // The largest piece handed to a sink.
  static constexpr uint64_t kPieceSize = 0x40000;
  // An end of UINT64_MAX: the range runs to the end of the file.
  static constexpr uint64_t kToEnd = UINT64_MAX;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET url; when offset is not 0, asks for the bytes from offset to the end and
  // refuses a whole-file answer. With an end (exclusive), asks for exactly the bytes
  // [offset, end) and takes only a 206 of that range with a body of that length (a 200,
  // another range or another length fail the request, with wrongRange set for the
  // latter two). cancel is read before the first piece and after each.
  HttpResult Get(const std::u16string& url, uint64_t offset, const HttpSink& sink,
                 const std::atomic<bool>& cancel, uint64_t end = kToEnd);

  // From now on every piece read is paid for at limit (shared with other clients), and
  // pieces are read small enough to keep bursts short; nullptr reads at full speed. Time
  // spent waiting on the limit does not count towards a stall.
  void Throttle(RateLimit* limit) { limit_ = limit; }

 private:
  struct Session;  // the backend's root handle
  std::unique_ptr<Session> session_;
  RateLimit* limit_ = nullptr;
};

}  // namespace vyr::patcher
