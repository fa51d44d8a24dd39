// HttpClient on libcurl's easy interface: one easy handle per client, reset for every
// request so no setting leaks from one request into the next (its connection cache stays).
#include <curl/curl.h>

#include <mutex>

#include "net/http_client.h"
#include "net/http_common.h"
#include "net/rate_limit.h"
#include "platform/ascii.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlText {  // a string that curl allocated
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};
using UniqueEasy = std::unique_ptr<CURL, EasyDeleter>;
using UniqueUrl = std::unique_ptr<CURLU, UrlDeleter>;
using UniqueList = std::unique_ptr<curl_slist, ListDeleter>;

bool GetPart(CURLU* url, CURLUPart part, std::string& out) {
  CurlText text;
  CURLUcode rc = curl_url_get(url, part, &text.text, 0);
  if (rc == CURLUE_OK) {
    out = text.text;
    return true;
  }
  out.clear();
  // A missing port or query is not an error.
  return rc == CURLUE_NO_QUERY || rc == CURLUE_NO_PORT;
}

// Everything one request's callbacks need.
struct Transfer {
  CURL* easy = nullptr;
  uint64_t offset = 0;
  uint64_t end = HttpClient::kToEnd;  // of a bounded range
  uint64_t body = 0;                  // body bytes of the answer taken
  const HttpSink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  http::TransferWatch* watch = nullptr;  // spans every hop of one Get
  uint64_t movedBefore = 0;              // body bytes of earlier hops
  RateLimit* limit = nullptr;
  uint64_t* throttledMs = nullptr;       // waited on the limit, over every hop

  bool sawLocation = false;   // the response being received names a redirect target
  bool sawContentRange = false;
  bool wrongRange = false;
  std::string contentRange;   // its value, for a 206
  bool bodyAccepted = false;  // the final response was judged and its body is wanted
  int32_t status = 0;
  std::u16string error;       // set by a callback that stopped the transfer
  bool rangeIgnored = false;
  curl_off_t moved = 0;       // body bytes of this hop
  bool stalled = false;
};

// Judges the response once its headers are complete: the body is read only for 200 or
// 206, and a ranged request must not get the whole file.
bool JudgeResponse(Transfer& t) {
  long code = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
  if (code >= 100 && code < 200) return true;           // interim answer, more follows
  if (code >= 300 && code < 400 && t.sawLocation) return true;  // curl follows or refuses
  t.status = static_cast<int32_t>(code);
  if (code != 200 && code != 206) {
    t.error = http::StatusText(t.status);
    return false;
  }
  const bool bounded = t.end != HttpClient::kToEnd;
  if ((t.offset != 0 || bounded) && code == 200) {
    t.error = Ascii16(http::kRangeIgnored);
    t.rangeIgnored = true;
    return false;
  }
  if (code == 206 && (bounded ? !http::RangeIsExactly(t.contentRange, t.sawContentRange, t.offset, t.end)
                              : !http::RangeStartsAt(t.contentRange, t.sawContentRange, t.offset))) {
    t.error = Ascii16(http::kWrongRange);
    t.wrongRange = true;
    return false;
  }
  if (t.cancel->load()) {
    t.error = Ascii16(http::kCancelled);
    return false;
  }
  t.bodyAccepted = true;
  return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (StartsWithNoCase(line, "http/")) {
    t.sawLocation = false;
    t.sawContentRange = false;
    t.contentRange.clear();
  } else if (StartsWithNoCase(line, "content-range:")) {
    t.sawContentRange = true;
    t.contentRange.assign(line.substr(14));
  } else if (StartsWithNoCase(line, "location:")) {
    t.sawLocation = true;
  } else if ((line == "\r\n" || line == "\n") && !t.bodyAccepted) {  // not trailers
    if (!JudgeResponse(t)) return 0;
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t.bodyAccepted) return n;  // the body of a response that is not the answer
  if (n == 0) return 0;
  if (t.end != HttpClient::kToEnd && t.body + n > t.end - t.offset) {
    t.error = Ascii16(http::kWrongLength);
    t.wrongRange = true;
    return 0;
  }
  t.body += n;
  if (!(*t.sink)(data, n)) {
    t.error = Ascii16(http::kStopped);
    return 0;
  }
  if (t.limit != nullptr) *t.throttledMs += t.limit->Pay(n, *t.cancel);
  if (t.cancel->load()) {
    t.error = Ascii16(http::kCancelled);
    return 0;
  }
  return n;
}

// Called at least once a second, also while a connect or a read is blocked: ends a
// cancelled transfer at once, and one that has stalled or trickles below the rate floor.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (t.cancel->load()) {
    t.error = Ascii16(http::kCancelled);
    return 1;
  }
  t.moved = down;
  // The watch's clock leaves out our own waits on the limit: only the server can stall.
  if (!t.watch->Moving(http::SteadyMs() - *t.throttledMs, t.movedBefore + static_cast<uint64_t>(down))) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

// The parts of an address and whether this client may fetch it: http or https, within
// the length limits, plain HTTP only to this machine. error is set when it may not.
bool CheckAddress(const std::u16string& url, CURLU* parts, bool& secure, std::u16string& error) {
  // An unpaired surrogate, which no address can hold, does not survive the round trip.
  const std::string url8 = ToUtf8(url);
  std::string scheme, host, path, query;
  if (ToUtf16(url8) != url || curl_url_set(parts, CURLUPART_URL, url8.c_str(), 0) != CURLUE_OK ||
      !GetPart(parts, CURLUPART_SCHEME, scheme) || !GetPart(parts, CURLUPART_HOST, host) ||
      !GetPart(parts, CURLUPART_PATH, path) || !GetPart(parts, CURLUPART_QUERY, query) ||
      (scheme != "http" && scheme != "https") || host.empty() || host.size() > http::kMaxHost ||
      path.size() > http::kMaxPath || (!query.empty() && query.size() + 1 > http::kMaxQuery)) {
    error = http::BadAddress(url);
    return false;
  }
  secure = scheme == "https";
  if (!secure && !http::IsLocalHost(Ascii16(host))) {
    error = Ascii16(http::kOnlyHttps);
    return false;
  }
  return true;
}

}  // namespace

struct HttpClient::Session {
  UniqueEasy easy;
};

HttpClient::HttpClient() : session_(std::make_unique<Session>()) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  session_->easy.reset(curl_easy_init());
}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::Get(const std::u16string& url, uint64_t offset, const HttpSink& sink,
                           const std::atomic<bool>& cancel, uint64_t end) {
  HttpResult result;
  CURL* easy = session_->easy.get();
  if (easy == nullptr) {
    result.error = http::StepFailed("curl_easy_init", CURLE_FAILED_INIT);
    return result;
  }
  // Split the address once and hand curl that very split, so the host judged here is
  // the host curl connects to.
  UniqueUrl parts(curl_url());
  bool secure = false;
  if (!parts) {
    result.error = http::BadAddress(url);
    return result;
  }
  if (!CheckAddress(url, parts.get(), secure, result.error)) return result;

  curl_slist* raw = curl_slist_append(nullptr, http::kNoCacheHeader);
  UniqueList headers(raw);
  if (raw != nullptr && (offset != 0 || end != kToEnd)) {
    raw = curl_slist_append(headers.get(), http::RangeHeader(offset, end).c_str());
    if (raw == nullptr) headers.reset();
  }
  if (!headers) {
    result.error = http::StepFailed("request", CURLE_OUT_OF_MEMORY);
    return result;
  }

  http::TransferWatch watch(http::SteadyMs());
  uint64_t movedBefore = 0;
  uint64_t throttledMs = 0;
  // Redirects are followed here, not by curl, so that every address a redirect names
  // passes the same rules as an address given directly, and none leads from HTTPS down
  // to plain HTTP.
  for (int hop = 0;; ++hop) {
    Transfer t;
    t.easy = easy;
    t.offset = offset;
    t.end = end;
    t.sink = &sink;
    t.cancel = &cancel;
    t.watch = &watch;
    t.movedBefore = movedBefore;
    t.limit = limit_;
    t.throttledMs = &throttledMs;

    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_CURLU, parts.get());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, http::kUserAgent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(http::kConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const uint64_t piece = limit_ != nullptr ? limit_->PieceSize(kPieceSize) : kPieceSize;
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(piece));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    CURLcode rc = curl_easy_perform(easy);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    std::string location;
    char* redirect = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
      location = redirect;
    }
    // Drop curl's references to this request's address and headers before they go.
    curl_easy_reset(easy);
    movedBefore += static_cast<uint64_t>(t.moved);

    result.status = t.status;
    if (!t.error.empty()) {
      result.error = t.error;
      result.wrongRange = t.wrongRange;
      result.rangeIgnored = t.rangeIgnored;
      return result;
    }
    if (t.stalled) rc = CURLE_OPERATION_TIMEDOUT;
    if (rc == CURLE_OK && t.bodyAccepted) {
      if (end != kToEnd && t.body != end - offset) {
        // Whole by its own headers, short of the range asked for.
        result.error = Ascii16(http::kWrongLength);
        result.wrongRange = true;
        return result;
      }
      result.ok = true;
      return result;
    }
    if (t.bodyAccepted) {
      // The body broke off: a drop, a short body or a stall.
      result.error = http::StepFailed("read", rc);
      result.brokeOff = true;
      return result;
    }
    if (rc == CURLE_OK && code >= 300 && code < 400 && !location.empty()) {
      if (hop == http::kMaxRedirects) {
        result.status = 0;
        result.error = Ascii16(http::kTooManyRedirects);
        return result;
      }
      const std::u16string next = ToUtf16(location);
      bool nextSecure = false;
      std::u16string refused;
      if (CheckAddress(next, parts.get(), nextSecure, refused) && (nextSecure || !secure)) {
        secure = nextSecure;
        continue;
      }
      // A redirect that may not be followed is the answer, as it would be on Windows.
    }
    if (code >= 300 && code < 400 && rc == CURLE_OK) {
      result.status = static_cast<int32_t>(code);
      result.error = http::StatusText(result.status);
      return result;
    }
    result.status = 0;
    result.error = http::StepFailed("request", rc == CURLE_OK ? CURLE_RECV_ERROR : rc);
    return result;
  }
}

}  // namespace vyr::patcher
