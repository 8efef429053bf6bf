#include "booklet/page_reader.h"

#include <algorithm>

#include "booklet/page_check.h"

namespace folix {

bool PageReader::fits(int page) const {
  if (page < 1 || endOf(page) == 0) return false;
  const std::int64_t length = endOf(page) - startOf(page);
  return length >= 0 && length <= windowSize;
}

bool PageReader::joinable(int page) const {
  return fits(page) && static_cast<std::size_t>(page) < read_.size() && !read_[static_cast<std::size_t>(page)];
}

Status PageReader::fill(Window& window, int first, int last) {
  const std::int64_t start = startOf(first);
  const auto length = static_cast<std::size_t>(endOf(last) - start);
  // Sized once: the bytes are read over, not blanked first.
  if (window.bytes.size() < static_cast<std::size_t>(windowSize)) window.bytes.resize(windowSize);
  window.first = first;
  window.last = first - 1;
  std::int64_t delivered = 0;
  if (const Status read = input_.readAt(start, window.bytes.data(), length, delivered); !read.ok()) {
    int cut = first;
    while (cut < last && endOf(cut) - start <= delivered) ++cut;
    return pageMissing(read, cut);
  }
  // The page table holds for the file as it was analysed: a page changed
  // since would print text in the wrong places, or text never analysed.
  for (int p = first; p <= last; ++p) {
    const auto offset = static_cast<std::size_t>(startOf(p) - start);
    const std::string_view bytes(window.bytes.data() + offset, static_cast<std::size_t>(endOf(p) - startOf(p)));
    if (const Status same = checkPage(pageTable_, p, bytes); !same.ok()) return same;
  }
  window.last = last;
  for (int p = first; p <= last; ++p) read_[static_cast<std::size_t>(p)] = true;
  return {};
}

Status PageReader::page(int page, std::string_view& bytes) {
  Window* holder = nullptr;
  for (Window& window : windows_) {
    if (window.first <= page && page <= window.last) holder = &window;
  }
  if (holder == nullptr) {
    int first = page;
    int last = page;
    for (Window& window : windows_) {
      if (window.last >= window.first && window.last == page - 1) {
        // Going up the file: take the pages after it while they fit.
        while (joinable(last + 1) && endOf(last + 1) - startOf(first) <= windowSize) {
          ++last;
        }
        holder = &window;
        break;
      }
      if (window.last >= window.first && window.first == page + 1) {
        // Going down the file: take the pages before it while they fit.
        while (joinable(first - 1) && endOf(last) - startOf(first - 1) <= windowSize) {
          --first;
        }
        holder = &window;
        break;
      }
    }
    if (holder == nullptr) holder = windows_[0].used <= windows_[1].used ? &windows_[0] : &windows_[1];
    if (const Status status = fill(*holder, first, last); !status.ok()) return status;
  }
  holder->used = ++clock_;
  const auto offset = static_cast<std::size_t>(startOf(page) - startOf(holder->first));
  bytes = std::string_view(holder->bytes).substr(offset, static_cast<std::size_t>(endOf(page) - startOf(page)));
  return {};
}

}  // namespace folix
