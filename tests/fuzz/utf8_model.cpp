#include "fuzz/utf8_model.h"

#include <utf8proc.h>

#include <algorithm>

#include "text/page_characters.h"

namespace folix::fuzz {

namespace {

int combiningClass(char32_t c) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class; }

// What prints of c alone, as code points; ASCII prints as itself.
std::u32string printedAlone(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return std::u32string(1, c);
  const PrintedForm form = printedFormOf(c);
  return std::u32string(form.text.data(), form.length);
}

std::size_t columnsOfText(const std::u32string& text) {
  std::size_t columns = 0;
  for (const char32_t c : text) columns += printedAlone(c).size();
  return columns;
}

}  // namespace

Utf8Unit utf8UnitAt(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {1, b, false};
  std::size_t length = 0;
  std::uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1Fu;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07u;
  } else {
    return {1, 0, true};
  }
  if (at + length > text.size()) return {1, 0, true};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {1, 0, true};
    cp = (cp << 6) | (next & 0x3Fu);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {1, 0, true};
  return {length, cp, false};
}

bool readsAsUtf8(std::string_view text) {
  std::int64_t characters = 0;
  std::int64_t stray = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit unit = utf8UnitAt(text, i);
    if (unit.stray) {
      ++stray;
    } else if (unit.codePoint >= 0x80) {
      ++characters;
    }
    i += unit.length;
  }
  return characters > 0 && stray <= 1000 && characters >= 99 * stray;
}

int columnsOf(char32_t c) { return static_cast<int>(printedAlone(c).size()); }

void ClusterPrinter::add(char32_t c, std::u32string& printed) {
  if (cluster_.empty() || cluster_.size() == 31 || combiningClass(c) == 0) flush(printed);
  cluster_.push_back(c);
}

void ClusterPrinter::flush(std::u32string& printed) {
  if (cluster_.empty()) return;
  std::u32string composed;
  if (cluster_.size() > 1) {
    // NFC of the cluster: its full canonical decomposition, reordered, then
    // composed.
    std::basic_string<utf8proc_int32_t> parts;
    for (const char32_t c : cluster_) {
      utf8proc_int32_t out[32];
      int boundary = 0;
      const utf8proc_ssize_t k =
          utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), out, 32, UTF8PROC_DECOMPOSE, &boundary);
      for (utf8proc_ssize_t j = 0; j < k && j < 32; ++j) parts.push_back(out[j]);
    }
    // Canonical order: each run of marks sorted by combining class.
    for (std::size_t start = 0; start < parts.size();) {
      std::size_t end = start;
      while (end < parts.size() && combiningClass(static_cast<char32_t>(parts[end])) != 0) ++end;
      std::stable_sort(parts.begin() + static_cast<std::ptrdiff_t>(start),
                       parts.begin() + static_cast<std::ptrdiff_t>(end), [](utf8proc_int32_t a, utf8proc_int32_t b) {
                         return combiningClass(static_cast<char32_t>(a)) < combiningClass(static_cast<char32_t>(b));
                       });
      start = end == start ? start + 1 : end;
    }
    const utf8proc_ssize_t kept =
        utf8proc_normalize_utf32(parts.data(), static_cast<utf8proc_ssize_t>(parts.size()),
                                 static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (kept > 0) composed.assign(parts.begin(), parts.begin() + kept);
  }
  const std::u32string& chosen =
      !composed.empty() && columnsOfText(composed) == columnsOfText(cluster_) ? composed : cluster_;
  for (const char32_t c : chosen) printed += printedAlone(c);
  cluster_.clear();
}

}  // namespace folix::fuzz
