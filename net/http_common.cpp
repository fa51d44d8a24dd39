#include "net/http_common.h"

#include <chrono>

#include "platform/ascii.h"

namespace vyr::patcher::http {

bool IsLocalHost(std::u16string_view host) {
  return host == u"localhost" || host == u"127.0.0.1" || host == u"[::1]" || host == u"::1";
}

std::string RangeHeader(uint64_t offset, uint64_t end) {
  std::string header = "Range: bytes=" + std::to_string(offset) + "-";
  if (end != UINT64_MAX) header += std::to_string(end - 1);
  return header;
}

namespace {

// The "bytes N-" at the start of a Content-Range value: N, and text left after the "-".
bool TakeRangeStart(std::string_view& text, uint64_t& first) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.size() < 6 || !StartsWithNoCase(text, "bytes")) return false;
  text.remove_prefix(5);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!TakeDecimal(text, first) || text.empty() || text.front() != '-') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool RangeStartsAt(std::string_view contentRange, bool present, uint64_t offset) {
  if (!present) return offset == 0;
  uint64_t first = 0;
  return TakeRangeStart(contentRange, first) && first == offset;
}

bool RangeIsExactly(std::string_view contentRange, bool present, uint64_t offset, uint64_t end) {
  if (!present || end <= offset) return false;
  std::string_view text = contentRange;
  uint64_t first = 0, last = 0;
  return TakeRangeStart(text, first) && TakeDecimal(text, last) && !text.empty() && text.front() == '/' &&
         first == offset && last == end - 1;
}

std::u16string StepFailed(std::string_view step, unsigned long code) {
  return Ascii16(step) + u" failed (" + Decimal(code) + u")";
}

std::u16string StatusText(int32_t status) {
  return u"HTTP " + Ascii16(std::to_string(status));
}

std::u16string BadAddress(const std::u16string& url) { return u"bad address " + url; }

TransferWatch::TransferWatch(uint64_t startMs) : startMs_(startMs) { samples_.push_back({startMs, 0}); }

bool TransferWatch::Moving(uint64_t nowMs, uint64_t moved) {
  constexpr uint64_t kWindowMs = kReceiveTimeoutMs;
  constexpr uint64_t kSampleEveryMs = 250;
  if (nowMs - samples_.back().ms >= kSampleEveryMs) samples_.push_back({nowMs, moved});
  // Keep one sample at or before the window's start as its base.
  while (samples_.size() > 1 && nowMs - samples_[1].ms >= kWindowMs) samples_.pop_front();
  if (nowMs - startMs_ < kWindowMs) return true;
  const Sample& base = samples_.front();
  if (nowMs - base.ms < kWindowMs) return true;
  return moved - base.moved >= kRateFloorBytesPerSecond * (kWindowMs / 1000);
}

uint64_t SteadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

namespace {

// Length of the "scheme:" at the start of text, 0 when there is none.
size_t SchemeLength(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (c == u':') return i > 0 ? i + 1 : 0;
    if (letter) continue;
    if (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')) continue;
    return 0;
  }
  return 0;
}

}  // namespace

std::u16string ResolveLocation(const std::u16string& base, const std::u16string& location) {
  std::u16string target = location.substr(0, location.find(u'#'));
  if (SchemeLength(target) != 0) return target;
  const size_t scheme = SchemeLength(base);
  if (target.rfind(u"//", 0) == 0) return base.substr(0, scheme) + target;
  // The authority ends at the first "/", "?" or "#" after the "//".
  size_t authorityEnd = base.find_first_of(u"/?#", scheme + 2);
  if (authorityEnd == std::u16string::npos) authorityEnd = base.size();
  const std::u16string origin = base.substr(0, authorityEnd);
  if (target.empty()) return base.substr(0, base.find(u'#'));
  if (target[0] == u'/') return origin + target;
  size_t pathEnd = base.find_first_of(u"?#", authorityEnd);
  if (pathEnd == std::u16string::npos) pathEnd = base.size();
  if (target[0] == u'?') return base.substr(0, pathEnd) + target;
  std::u16string path = base.substr(authorityEnd, pathEnd - authorityEnd);
  size_t slash = path.rfind(u'/');
  path = slash == std::u16string::npos ? u"/" : path.substr(0, slash + 1);
  return origin + path + target;
}

}  // namespace vyr::patcher::http
