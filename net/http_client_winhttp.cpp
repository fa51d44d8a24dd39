// HttpClient on WinHTTP in asynchronous mode. The calling thread still sees one blocking
// Get, but it waits for each step itself, so it can give up at once when the cancel flag
// is set or the transfer stalls, however WinHTTP's own wait is blocked (closing a handle
// from another thread does not end a synchronous wait everywhere).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "net/http_client.h"
#include "net/http_common.h"
#include "net/rate_limit.h"
#include "platform/ascii.h"
#include "platform/handles_win32.h"

namespace vyr::patcher {
namespace {

struct InternetCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// How often a waiting Get looks at the cancel flag and the transfer's progress.
constexpr DWORD kPollMs = 50;

// What one request shares with WinHTTP's callback thread. WinHTTP may still complete a
// step after Get has given up on it, writing into the buffer, so the state lives until
// both have let go: Get when it returns, WinHTTP when it announces the handle's closing.
struct RequestState {
  KernelHandle event{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset; set by every completion
  std::mutex mutex;
  bool completed = false;
  bool failed = false;
  DWORD error = 0;
  DWORD bytes = 0;  // of a DATA_AVAILABLE or READ_COMPLETE
  std::vector<char> buffer;
  std::atomic<int> owners{1};

  void Release() {
    if (owners.fetch_sub(1) == 1) delete this;
  }
  void Complete(bool stepFailed, DWORD code, DWORD count) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      completed = true;
      failed = stepFailed;
      error = code;
      bytes = count;
    }
    SetEvent(event.Get());
  }
};

// Get's own hold on a RequestState.
struct StateHolder {
  RequestState* state = new RequestState();
  ~StateHolder() { state->Release(); }
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* state = reinterpret_cast<RequestState*>(context);
  if (state == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      state->Complete(false, 0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      state->Complete(false, 0, info != nullptr ? *static_cast<DWORD*>(info) : 0);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      state->Complete(false, 0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      state->Complete(true, info != nullptr ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : 0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      state->Release();  // the last notification of the handle
      break;
    default:
      break;
  }
}

// WinHTTP's own number query clamps above 2^31 - 1 on some platforms: read the text.
bool QueryContentLength(HINTERNET request, uint64_t& length) {
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return false;
  }
  std::string digits;
  for (const wchar_t* c = text; *c != 0; ++c) {
    if (*c > 0x7F) return false;
    digits += static_cast<char>(*c);
  }
  return ParseDecimal(digits, length);
}

// The Content-Range header as ASCII text; false when there is none.
bool QueryContentRange(HINTERNET request, std::string& range) {
  wchar_t text[128] = {};
  DWORD size = sizeof(text);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_RANGE, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return false;
  }
  range.clear();
  for (const wchar_t* c = text; *c != 0; ++c) range += *c < 0x80 ? static_cast<char>(*c) : '?';
  return true;
}

// The Location header of a redirect; empty when there is none.
std::u16string QueryLocation(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::u16string();
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                           text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::u16string();
  }
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), size / sizeof(wchar_t));
}

// The parts of an address this client may fetch: http or https, within the length
// limits, plain HTTP only to this machine. error is set when it may not.
struct Address {
  wchar_t host[http::kMaxHost + 1] = {};
  wchar_t path[http::kMaxPath + 1] = {};
  wchar_t query[http::kMaxQuery + 1] = {};
  INTERNET_PORT port = 0;
  bool secure = false;
};

bool CheckAddress(const std::u16string& url, Address& address, std::u16string& error) {
  address = Address();
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = address.host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(address.host));
  parts.lpszUrlPath = address.path;
  parts.dwUrlPathLength = static_cast<DWORD>(std::size(address.path));
  parts.lpszExtraInfo = address.query;
  parts.dwExtraInfoLength = static_cast<DWORD>(std::size(address.query));
  if (!WinHttpCrackUrl(Wide(url), static_cast<DWORD>(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      address.host[0] == 0) {
    error = http::BadAddress(url);
    return false;
  }
  address.port = parts.nPort;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!address.secure && !http::IsLocalHost(reinterpret_cast<const char16_t*>(address.host))) {
    error = Ascii16(http::kOnlyHttps);
    return false;
  }
  return true;
}

// One request on its handles, the steps of which Get waits for.
class Exchange {
 public:
  Exchange(const std::atomic<bool>& cancel, http::TransferWatch& watch, uint64_t& moved,
           const uint64_t& throttledMs)
      : cancel_(cancel), watch_(watch), moved_(moved), throttledMs_(throttledMs) {}
  ~Exchange() {
    request_.reset();  // the request first, then its connection
    connection_.reset();
  }

  // Opens the handles; false with error set (the step's failure text).
  bool Open(HINTERNET root, const Address& address, std::u16string& error) {
    connection_.reset(WinHttpConnect(root, address.host, address.port, 0));
    if (!connection_) {
      error = http::StepFailed("WinHttpConnect", GetLastError());
      return false;
    }
    std::wstring object = std::wstring(address.path) + address.query;
    request_.reset(WinHttpOpenRequest(connection_.get(), L"GET", object.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      address.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request_) {
      error = http::StepFailed("WinHttpOpenRequest", GetLastError());
      return false;
    }
    RequestState* state = holder_.state;
    if (!state->event) {
      error = http::StepFailed("WinHttpOpenRequest", GetLastError());
      return false;
    }
    state->buffer.resize(HttpClient::kPieceSize);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
    state->owners.fetch_add(1);  // WinHTTP's hold, released at the handle's closing
    if (!WinHttpSetOption(request_.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context)) ||
        WinHttpSetStatusCallback(request_.get(), OnStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      DWORD code = GetLastError();
      state->owners.fetch_sub(1);
      request_.reset();
      error = http::StepFailed("WinHttpOpenRequest", code);
      return false;
    }
    // Redirects are judged by Get, so every address they name passes the same rules.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
    // Some WinHTTP versions do not bound the wait for the status line by the receive
    // time-out of the root handle; this option does.
    DWORD responseWait = http::kReceiveTimeoutMs;
    WinHttpSetOption(request_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait,
                     sizeof(responseWait));
    return true;
  }

  HINTERNET Request() const { return request_.get(); }
  // The value every notification of the request carries; given again to the send call,
  // whose context argument replaces it.
  DWORD_PTR Context() const { return reinterpret_cast<DWORD_PTR>(holder_.state); }
  char* Buffer() { return holder_.state->buffer.data(); }

  enum class Outcome { Done, Failed, Cancelled, Stalled };

  // Starts one asynchronous step with start() and waits for its completion, the cancel
  // flag or a stall. code: the step's error on Failed; count: its byte count on Done.
  template <typename Start>
  Outcome Step(Start start, DWORD& code, DWORD& count) {
    RequestState& state = *holder_.state;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      state.completed = false;
    }
    if (!start()) {
      code = GetLastError();
      return Outcome::Failed;
    }
    for (;;) {
      WaitForSingleObject(state.event.Get(), kPollMs);
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.completed) {
          code = state.error;
          count = state.bytes;
          return state.failed ? Outcome::Failed : Outcome::Done;
        }
      }
      if (cancel_.load()) return Outcome::Cancelled;
      // The watch's clock leaves out our own waits on the limit: only the server can stall.
      if (!watch_.Moving(http::SteadyMs() - throttledMs_, moved_)) {
        code = ERROR_WINHTTP_TIMEOUT;
        return Outcome::Stalled;
      }
    }
  }

 private:
  const std::atomic<bool>& cancel_;
  http::TransferWatch& watch_;
  uint64_t& moved_;
  const uint64_t& throttledMs_;
  StateHolder holder_;
  UniqueInternet connection_;
  UniqueInternet request_;
};

}  // namespace

struct HttpClient::Session {
  UniqueInternet root;
  DWORD openError = 0;  // why the root handle could not be opened
};

HttpClient::HttpClient() : session_(std::make_unique<Session>()) {
  const wchar_t* agent = L"VYR-Patcher/1.0";
  HINTERNET root = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (root == nullptr) {
    root = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (root == nullptr) {
    session_->openError = GetLastError();
    return;
  }
  session_->root.reset(root);
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(root, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(root, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
  }
  WinHttpSetTimeouts(root, http::kConnectTimeoutMs, http::kConnectTimeoutMs, http::kSendTimeoutMs,
                     http::kReceiveTimeoutMs);
}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::Get(const std::u16string& url, uint64_t offset, const HttpSink& sink,
                           const std::atomic<bool>& cancel, uint64_t end) {
  HttpResult result;
  HINTERNET root = session_->root.get();
  if (root == nullptr) {
    result.error = http::StepFailed("WinHttpOpen", session_->openError);
    return result;
  }
  Address address;
  if (!CheckAddress(url, address, result.error)) return result;

  std::string headers8 = std::string(http::kNoCacheHeader) + "\r\n";
  const bool bounded = end != kToEnd;
  if (offset != 0 || bounded) headers8 += http::RangeHeader(offset, end) + "\r\n";
  const std::wstring headers(headers8.begin(), headers8.end());

  http::TransferWatch watch(http::SteadyMs());
  uint64_t received = 0;
  uint64_t throttledMs = 0;
  std::u16string current = url;
  using Outcome = Exchange::Outcome;
  for (int hop = 0;; ++hop) {
    Exchange exchange(cancel, watch, received, throttledMs);
    if (!exchange.Open(root, address, result.error)) return result;
    HINTERNET request = exchange.Request();

    DWORD code = 0, count = 0;
    Outcome outcome = exchange.Step(
        [&] {
          return WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                    WINHTTP_NO_REQUEST_DATA, 0, 0, exchange.Context()) != FALSE;
        },
        code, count);
    if (outcome == Outcome::Done) {
      outcome = exchange.Step([&] { return WinHttpReceiveResponse(request, nullptr) != FALSE; }, code, count);
    }
    if (outcome == Outcome::Cancelled) {
      result.error = Ascii16(http::kCancelled);
      return result;
    }
    if (outcome != Outcome::Done) {
      result.error = http::StepFailed("request", code);
      return result;
    }

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
      status = 0;
    }
    result.status = static_cast<int32_t>(status);
    if (status >= 300 && status < 400) {
      // Followed only where an address given directly may lead, and never from HTTPS
      // down to plain HTTP; otherwise the redirect itself is the answer.
      std::u16string location = QueryLocation(request);
      Address next;
      std::u16string refused;
      if (!location.empty()) {
        const std::u16string target = http::ResolveLocation(current, location);
        if (CheckAddress(target, next, refused) && (next.secure || !address.secure)) {
          if (hop == http::kMaxRedirects) {
            result.status = 0;
            result.error = Ascii16(http::kTooManyRedirects);
            return result;
          }
          address = next;
          current = target;
          continue;
        }
      }
    }
    if (status != 200 && status != 206) {
      result.error = http::StatusText(result.status);
      return result;
    }
    if ((offset != 0 || bounded) && status == 200) {
      result.error = Ascii16(http::kRangeIgnored);
      result.rangeIgnored = true;
      return result;
    }
    if (status == 206) {
      std::string range;
      bool present = QueryContentRange(request, range);
      if (bounded ? !http::RangeIsExactly(range, present, offset, end) : !http::RangeStartsAt(range, present, offset)) {
        result.error = Ascii16(http::kWrongRange);
        result.wrongRange = true;
        return result;
      }
    }

    uint64_t announced = 0;
    bool knownLength = QueryContentLength(request, announced);
    if (cancel.load()) {
      result.error = Ascii16(http::kCancelled);
      return result;
    }
    char* buffer = exchange.Buffer();
    const uint64_t piece = limit_ != nullptr ? limit_->PieceSize(kPieceSize) : kPieceSize;
    uint64_t body = 0;
    for (;;) {
      // Asking what is available first hands over bytes that arrived before a stall.
      DWORD available = 0;
      outcome = exchange.Step([&] { return WinHttpQueryDataAvailable(request, nullptr) != FALSE; },
                              code, available);
      DWORD got = 0;
      if (outcome == Outcome::Done) {
        DWORD want = available == 0 ? 1 : static_cast<DWORD>(std::min<uint64_t>(available, piece));
        outcome = exchange.Step([&] { return WinHttpReadData(request, buffer, want, nullptr) != FALSE; },
                                code, got);
      }
      if (outcome == Outcome::Cancelled) {
        result.error = Ascii16(http::kCancelled);
        return result;
      }
      if (outcome != Outcome::Done) {
        result.error = http::StepFailed("WinHttpReadData", code);
        result.brokeOff = true;
        return result;
      }
      if (got == 0) {
        // A connection closed before the announced length is a broken body, not a whole one.
        if (knownLength && body < announced) {
          result.error = http::StepFailed("WinHttpReadData", ERROR_WINHTTP_CONNECTION_ERROR);
          result.brokeOff = true;
          return result;
        }
        if (bounded && body != end - offset) {
          // Whole by its own headers, short of the range asked for.
          result.error = Ascii16(http::kWrongLength);
          result.wrongRange = true;
          return result;
        }
        result.ok = true;
        return result;
      }
      if (bounded && body + got > end - offset) {
        result.error = Ascii16(http::kWrongLength);
        result.wrongRange = true;
        return result;
      }
      body += got;
      received += got;
      if (!sink(buffer, got)) {
        result.error = Ascii16(http::kStopped);
        return result;
      }
      if (limit_ != nullptr) throttledMs += limit_->Pay(got, cancel);
      if (cancel.load()) {
        result.error = Ascii16(http::kCancelled);
        return result;
      }
    }
  }
}

}  // namespace vyr::patcher
