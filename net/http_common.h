// What both HTTP backends share: fixed settings, the local-host rule and error texts.
#pragma once

#include <cstdint>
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

// Plain HTTP is only for a server on this machine; the names are compared exactly.
bool IsLocalHost(std::u16string_view host);

// "Range: bytes=N-", the open-ended range from offset to the end.
std::string RangeHeader(uint64_t offset);

std::u16string Ascii16(std::string_view text);
// "STEP failed (CODE)".
std::u16string StepFailed(std::string_view step, unsigned long code);
std::u16string StatusText(int32_t status);  // "HTTP 404"
std::u16string BadAddress(const std::u16string& url);

inline constexpr char kOnlyHttps[] = "only https:// addresses are allowed";
inline constexpr char kRangeIgnored[] = "the server ignored the range request";
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kStopped[] = "stopped";

}  // namespace vyr::patcher::http
