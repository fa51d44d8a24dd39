/*
 * Reads a speed in one pass: digits, an optional fraction, then at most one suffix, and nothing
 * after it. "1.5m" gives 1.5 * 1048576 = 1572864. The result is written only on success.
 */
#include "tools/vyr-update/rate_text.h"

#include "platform/ascii.h"

namespace vyr::update_tool {

using patcher::IsDigit;

bool ParseRate(std::u16string_view text, std::uint64_t& bytesPerSecond) {
  double value = 0;
  double scale = 1;
  std::size_t i = 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) value = value * 10 + (text[i] - u'0');
  if (i < text.size() && text[i] == u'.') {
    double place = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits, place /= 10) {
      value += (text[i] - u'0') * place;
    }
  }
  // Digits on both sides of the point count together, so ".5" and "5." pass but "." does not.
  if (digits == 0 || digits > 18) return false;
  if (i < text.size()) {
    switch (text[i]) {
      case u'k': case u'K': scale = 1024.0; break;
      case u'm': case u'M': scale = 1024.0 * 1024; break;
      case u'g': case u'G': scale = 1024.0 * 1024 * 1024; break;
      case u't': case u'T': scale = 1024.0 * 1024 * 1024 * 1024; break;
      default: return false;
    }
    ++i;
  }
  // Refuses leftovers such as the B in "2MB".
  if (i != text.size()) return false;
  const double bytes = value * scale;
  // Also keeps the cast in range: "8192T" is exactly 2^53 and passes.
  if (bytes > 9007199254740992.0) return false;
  bytesPerSecond = static_cast<std::uint64_t>(bytes);
  return true;
}

}  // namespace vyr::update_tool
