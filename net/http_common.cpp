#include "net/http_common.h"

namespace vyr::patcher::http {

bool IsLocalHost(std::u16string_view host) {
  return host == u"localhost" || host == u"127.0.0.1" || host == u"[::1]" || host == u"::1";
}

std::string RangeHeader(uint64_t offset) {
  return "Range: bytes=" + std::to_string(offset) + "-";
}

std::u16string Ascii16(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string StepFailed(std::string_view step, unsigned long code) {
  return Ascii16(step) + u" failed (" + Ascii16(std::to_string(code)) + u")";
}

std::u16string StatusText(int32_t status) {
  return u"HTTP " + Ascii16(std::to_string(status));
}

std::u16string BadAddress(const std::u16string& url) { return u"bad address " + url; }

}  // namespace vyr::patcher::http
