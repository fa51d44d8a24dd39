// The update server's mirrors and the one rule by which a request goes from mirror to
// mirror. Every request of a run (the manifest, its signing statement, each file, each
// ranged piece) goes through FetchFromMirrors: files are named by their digest and the
// manifest is signed, so any mirror's answer is checked the same way whoever gave it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"

namespace vyr::patcher {

// The base addresses of a run in the order of preference, each ending in "/". Filled
// before the first request and extended once the manifest is accepted; read by any
// number of downloads at once afterwards.
class MirrorList {
 public:
  MirrorList() = default;
  MirrorList(const MirrorList&) = delete;
  MirrorList& operator=(const MirrorList&) = delete;

  // Appends base ("/" added when missing) unless it is empty or already listed. Only
  // before requests run.
  void Add(std::u16string base);
  std::size_t size() const { return bases_.size(); }
  bool empty() const { return bases_.empty(); }
  const std::u16string& operator[](std::size_t index) const { return bases_[index]; }
  const std::vector<std::u16string>& bases() const { return bases_; }

  // Where a new request starts: the mirror that delivered after the preferred one failed,
  // so that a dead first mirror costs one refused request rather than one per file.
  std::size_t preferred() const { return preferred_.load(); }
  void Delivered(std::size_t index) { preferred_.store(index); }

  // Counts a file that mirror index delivered. True when the log should name the file's
  // host: it came from another mirror than the first, and fewer than kNamedFiles such
  // files were named before (the counts name the rest).
  static constexpr std::uint64_t kNamedFiles = 50;
  bool CountFile(std::size_t index);
  // "127.0.0.1:8080: 12, cdn.example: 3": the hosts that delivered files, with their counts.
  std::u16string FileCounts() const;

 private:
  std::vector<std::u16string> bases_;
  std::deque<std::atomic<std::uint64_t>> files_;  // per mirror
  std::atomic<std::uint64_t> named_{0};
  std::atomic<std::size_t> preferred_{0};
};

// The host (and port) of an address, as the log names it: "cdn.example.com:8443".
std::u16string HostOf(const std::u16string& url);

// Whether an answer sends the request on to the next mirror: no answer at all (a refused
// connection, a time-out, a failed TLS handshake, too many redirects), a body that broke
// off or stalled under the rate floor, a 5xx, or a 403 or 404 (the file may be on the
// others). Success, a cancel, a sink that stopped, a refused or wrong range and other
// statuses are answers about the request itself and end it where it is.
bool TriesNextMirror(const HttpResult& result);

struct MirrorAnswer {
  HttpResult result;         // the answer that ended the request
  std::size_t mirror = 0;    // index of the mirror that gave it
  std::u16string url;        // the full address asked last
};

// Asks for base + path at each mirror once, starting at the preferred one, until one
// gives an answer TriesNextMirror does not pass on. request makes one request for a full
// address and is called again for each further mirror, so a caller resuming a partial
// body asks the next mirror for the bytes from where the last one stopped. skipped hears
// of each answer that moved the request on. When every mirror failed, the answer is the
// last one that can change on a later attempt (no answer, a broken body, a 5xx) rather
// than a 404, so that a mirror that is down for a moment never turns into a missing file.
// A success after a mirror failed (rather than lacked the file) makes its mirror the
// preferred one.
using MirrorRequest = std::function<HttpResult(const std::u16string& url)>;
using MirrorSkipped = std::function<void(const std::u16string& url, const HttpResult& result)>;
MirrorAnswer FetchFromMirrors(MirrorList& mirrors, std::u16string_view path, const MirrorRequest& request,
                              const std::atomic<bool>& cancel, const MirrorSkipped& skipped = {});

}  // namespace vyr::patcher
