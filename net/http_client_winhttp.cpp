// HttpClient on WinHTTP, synchronous, on the caller's thread.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "net/http_client.h"
#include "net/http_common.h"

namespace vyr::patcher {
namespace {

struct InternetCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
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
    if (*c < L'0' || *c > L'9') return false;
    digits += static_cast<char>(*c);
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

struct HttpClient::Session {
  UniqueInternet root;
  DWORD openError = 0;  // why the root handle could not be opened
};

HttpClient::HttpClient() : session_(std::make_unique<Session>()) {
  const wchar_t* agent = L"VYR-Patcher/1.0";
  HINTERNET root = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
  if (root == nullptr) {
    root = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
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
                           const std::atomic<bool>& cancel) {
  HttpResult result;
  HINTERNET root = session_->root.get();
  if (root == nullptr) {
    result.error = http::StepFailed("WinHttpOpen", session_->openError);
    return result;
  }

  wchar_t host[http::kMaxHost + 1] = {};
  wchar_t path[http::kMaxPath + 1] = {};
  wchar_t query[http::kMaxQuery + 1] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = static_cast<DWORD>(std::size(path));
  parts.lpszExtraInfo = query;
  parts.dwExtraInfoLength = static_cast<DWORD>(std::size(query));
  if (!WinHttpCrackUrl(Wide(url), static_cast<DWORD>(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      host[0] == 0) {
    result.error = http::BadAddress(url);
    return result;
  }
  bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!secure && !http::IsLocalHost(reinterpret_cast<const char16_t*>(host))) {
    result.error = http::Ascii16(http::kOnlyHttps);
    return result;
  }

  UniqueInternet connection(WinHttpConnect(root, host, parts.nPort, 0));
  if (!connection) {
    result.error = http::StepFailed("WinHttpConnect", GetLastError());
    return result;
  }
  std::wstring object = std::wstring(path) + query;
  UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) {
    result.error = http::StepFailed("WinHttpOpenRequest", GetLastError());
    return result;
  }
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  // Some WinHTTP versions do not bound the wait for the status line by the receive
  // time-out of the root handle; this option does.
  DWORD responseWait = http::kReceiveTimeoutMs;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait,
                   sizeof(responseWait));

  std::string headers8 = std::string(http::kNoCacheHeader) + "\r\n";
  if (offset != 0) headers8 += http::RangeHeader(offset) + "\r\n";
  std::wstring headers(headers8.begin(), headers8.end());
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    result.error = http::StepFailed("request", GetLastError());
    return result;
  }

  DWORD status = 0;
  DWORD statusSize = sizeof(status);
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                           WINHTTP_NO_HEADER_INDEX)) {
    status = 0;
  }
  result.status = static_cast<int32_t>(status);
  if (status != 200 && status != 206) {
    result.error = http::StatusText(result.status);
    return result;
  }
  if (offset != 0 && status == 200) {
    result.error = http::Ascii16(http::kRangeIgnored);
    return result;
  }

  uint64_t announced = 0;
  bool knownLength = QueryContentLength(request.get(), announced);
  std::vector<char> buffer(kPieceSize);
  if (cancel.load()) {
    result.error = http::Ascii16(http::kCancelled);
    return result;
  }
  uint64_t received = 0;
  for (;;) {
    // Asking what is available first hands over bytes that arrived before a stall.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) {
      result.error = http::StepFailed("WinHttpReadData", GetLastError());
      return result;
    }
    DWORD want = available == 0 ? 1 : static_cast<DWORD>(std::min<uint64_t>(available, kPieceSize));
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buffer.data(), want, &got)) {
      result.error = http::StepFailed("WinHttpReadData", GetLastError());
      return result;
    }
    if (got == 0) {
      // A connection closed before the announced length is a broken body, not a whole one.
      if (knownLength && received < announced) {
        result.error = http::StepFailed("WinHttpReadData", ERROR_WINHTTP_CONNECTION_ERROR);
        return result;
      }
      result.ok = true;
      return result;
    }
    received += got;
    if (!sink(buffer.data(), got)) {
      result.error = http::Ascii16(http::kStopped);
      return result;
    }
    if (cancel.load()) {
      result.error = http::Ascii16(http::kCancelled);
      return result;
    }
  }
}

}  // namespace vyr::patcher
