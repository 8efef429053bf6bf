#include "text/text_value.h"

#include <algorithm>

namespace folix {

TextValue upperCase(std::string_view text) {
  TextValue result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

TextValue trimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\0')) ++start;
  return TextValue(text.substr(start));
}

TextValue trimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return TextValue(text.substr(0, end));
}

TextValue trimBlanksAndTabs(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return TextValue(text.substr(first, last - first + 1));
}

TextValue lowerCase(std::string_view text) {
  TextValue out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

TextValue leftPart(std::string_view text, std::int64_t n) {
  if (n <= 0) return {};
  return TextValue(text.substr(0, static_cast<std::size_t>(n)));
}

std::int64_t searchText(std::string_view text, std::string_view pattern, std::int64_t start) {
  if (start < 1 || start > static_cast<std::int64_t>(text.size())) return 0;
  const std::size_t found = text.find(pattern, static_cast<std::size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

TextValue copiesOf(std::int64_t n, std::string_view text) {
  if (n <= 0 || text.empty()) return {};
  return TextValue(static_cast<std::size_t>(n), text.front());
}

TextValue blanks(std::int64_t n) { return copiesOf(n, " "); }

void overlayText(TextValue& line, std::int64_t start, std::string_view piece) {
  const auto length = static_cast<std::int64_t>(line.size());
  if (start < 1 || start > length) return;
  const std::int64_t count = std::min(static_cast<std::int64_t>(piece.size()), length - start + 1);
  std::copy_n(piece.begin(), count, line.begin() + (start - 1));
}

TextValue numberText(std::int64_t n) {
  // Work on the magnitude as unsigned so that the most negative value has a
  // magnitude too.
  const bool negative = n < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  TextValue digits;
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace folix
