// The text of the pages as the print run asks for them, in as few reads as
// the order allows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "os/input_file.h"
#include "pagination/page_table.h"
#include "text/text_value.h"

namespace folix {

// Two windows of the input text, each up to windowSize bytes of whole pages.
// A page that follows the pages of a window in the file (or comes right
// before them) is read together with the pages after it (or before it), as
// many as fit and as have not been read yet: a booklet printed in one pass
// asks for its pages from both ends towards the middle, so each window then
// follows one end. Any other page is read alone, so a page is never fetched
// that the order does not ask for next, and no page is read twice as long
// as the order asks for each page once.
class PageReader {
 public:
  static constexpr std::int64_t windowSize = 64 * 1024;

  // The table and the input must outlive the reader.
  PageReader(const PageTable& pageTable, InputFile& input)
      : pageTable_(pageTable), input_(input), read_(pageTable.size() + 1, false) {}

  const PageTable& pageTable() const { return pageTable_; }
  InputFile& input() { return input_; }

  // True when page has text and fits in a window.
  bool fits(int page) const;

  // Sets bytes to the text of page (one that fits), valid until the next
  // call. A read that fails or comes short (62), or a page whose bytes are
  // no longer those analysed (62, by its checksum in the table), gives its
  // status.
  Status page(int page, std::string_view& bytes);

 private:
  struct Window {
    int first = 0;  // the pages held, first to last; none while last < first
    int last = -1;
    std::uint64_t used = 0;  // when it last served a page
    // windowSize bytes once the window is first filled; the pages held are
    // at its start.
    TextValue bytes;
  };

  std::int64_t startOf(int page) const { return pageTable_[static_cast<std::size_t>(page)]; }
  std::int64_t endOf(int page) const { return pageTable_[static_cast<std::size_t>(page) + 1]; }
  // A page that can join a window: it has text, fits, and was not read yet.
  bool joinable(int page) const;
  Status fill(Window& window, int first, int last);

  const PageTable& pageTable_;
  InputFile& input_;
  std::array<Window, 2> windows_{};
  std::vector<bool> read_;
  std::uint64_t clock_ = 0;
};

}  // namespace folix
