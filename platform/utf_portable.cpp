#include "platform/utf_portable.h"

#include <cstdint>

namespace vyr::patcher {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Continuation bytes a lead byte announces; 0 for bytes that cannot start a sequence.
int FollowingBytes(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

}  // namespace

std::string Utf16ToUtf8Portable(std::u16string_view text) {
  std::string out;
  // Paths are mostly ASCII: that run is copied without a look at each unit's encoding.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  out.resize(ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  out.reserve(text.size());
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// Windows' rules for bad input, as measured: a byte that cannot start a sequence is one
// U+FFFD; a sequence cut short by the end of the input swallows the rest of the input
// into one U+FFFD; otherwise continuation bytes are taken one by one and the sequence
// ends as one U+FFFD at the first byte that is not a continuation (that byte is not
// taken) or at the first continuation that makes it overlong, a surrogate or above
// U+10FFFF (that byte is taken).
std::u16string Utf8ToUtf16Portable(std::string_view bytes) {
  std::u16string out;
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) ++ascii;
  out.resize(ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char16_t>(bytes[i]);
  if (ascii == bytes.size()) return out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = ascii;
  while (i < n) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    const int following = FollowingBytes(lead);
    if (following == 0) {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    if (n - i - 1 < static_cast<std::size_t>(following)) {
      out += static_cast<char16_t>(kReplacement);
      break;
    }
    static constexpr std::uint8_t kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = lead & kLeadMask[following];
    std::size_t next = i + 1;
    bool valid = true;
    for (int k = 0; k < following; ++k) {
      const auto unit = static_cast<std::uint8_t>(bytes[next]);
      if ((unit & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (unit & 0x3F);
      ++next;
      if (k == 0 && following == 3 && (cp < 0x10 || cp >= 0x110)) {
        valid = false;  // overlong or above U+10FFFF
        break;
      }
      if (k == 0 && following == 2 && (cp < 0x20 || (cp >= 0x360 && cp < 0x380))) {
        valid = false;  // overlong or a surrogate
        break;
      }
    }
    if (valid) {
      AppendUtf16(out, cp);
    } else {
      out += static_cast<char16_t>(kReplacement);
    }
    i = next;
  }
  return out;
}

}  // namespace vyr::patcher
