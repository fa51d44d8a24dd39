/*
 * Cuts a manifest line into its keyword and value without copying; SplitKeyword trims through
 * TrimBlanks first, so leading blanks never produce an empty keyword.
 */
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
  // Only a space splits: "link\tx y" gives the keyword "link\tx" and the value "y".
  std::size_t space = trimmed.find(' ');
  if (space == std::string_view::npos) {
    keyword = trimmed;
    value = trimmed.substr(trimmed.size());
    return;
  }
  keyword = trimmed.substr(0, space);
  value = TrimBlanks(trimmed.substr(space + 1));
}

}  // namespace vyr::patch
