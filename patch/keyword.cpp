#include "patch/manifest.h"

namespace vyr::patch {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string_view TrimBlanks(std::string_view line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

void SplitKeyword(std::string_view line, std::string_view& keyword, std::string_view& value) {
  std::string_view trimmed = TrimBlanks(line);
  std::size_t space = trimmed.find(' ');
  if (space == std::string_view::npos) {
    keyword = trimmed;
    value = trimmed.substr(trimmed.size());
    return;
  }
  keyword = trimmed.substr(0, space);
  value = TrimBlanks(trimmed.substr(space + 1));
}

bool ParseDecimal(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

}  // namespace vyr::patch
