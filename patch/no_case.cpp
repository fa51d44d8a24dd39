#include "patch/no_case.h"

#include "platform/ascii.h"

namespace vyr::patch {

bool LessNoCase(std::string_view a, std::string_view b) {
  using namespace no_case_detail;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  // Eight bytes at a time up to the first word that differs; sorting a cache compares
  // paths that share long folder prefixes.
  for (; i + 8 <= n; i += 8) {
    if (LowerWord(Load8(a.data() + i)) != LowerWord(Load8(b.data() + i))) break;
  }
  for (; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(patcher::LowerAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(patcher::LowerAscii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace vyr::patch
