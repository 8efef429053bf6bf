// Where every printed page starts in the input file, and what each page's
// bytes were when they were analysed.
#pragma once

#include <cstdint>
#include <vector>

namespace folix {

// The most pages a booklet folded as one takes (128 sheets, more than a
// hand folds); a booklet in sections has no limit.
inline constexpr int maxPages = 512;
inline constexpr int linesPerPage = 66;
// Columns of a row of a half as the printer fills it before it wraps a
// line: the rows of a wrapped line count them.
inline constexpr int halfRowWidth = 81;
// Characters of the header line.
inline constexpr int headerLineWidth = 80;

// Entries of 1-based byte positions, as many as the pages need. Entry k
// (1 <= k <= pageCount) is the first byte of page k, entry pageCount + 1
// one past the last byte of the last page, and every entry above it (and
// entry 0) is 0: page p has text exactly when entry p + 1 is not 0. Beside
// each page, the checksum of its bytes as the analysis read them.
class PageTable {
 public:
  using Entries = std::vector<std::int64_t>;

  // Entry k; 0 above the entries set.
  std::int64_t operator[](std::size_t k) const { return k < entries_.size() ? entries_[k] : 0; }
  // Sets entry k, growing the table as needed.
  void set(std::size_t k, std::int64_t position) {
    if (k >= entries_.size()) entries_.resize(k + 1, 0);
    entries_[k] = position;
  }
  // Every entry 0 again, and no checksum.
  void clear() {
    entries_.clear();
    checksums_.clear();
  }
  // One past the highest entry set (at least 2).
  std::size_t size() const { return entries_.size() < 2 ? 2 : entries_.size(); }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

  void setChecksum(int page, std::uint64_t checksum) {
    const auto k = static_cast<std::size_t>(page);
    if (k >= checksums_.size()) {
      checksums_.resize(k + 1, 0);
      hasChecksum_.resize(k + 1, false);
    }
    checksums_[k] = checksum;
    hasChecksum_[k] = true;
  }
  bool hasChecksum(int page) const {
    const auto k = static_cast<std::size_t>(page);
    return page >= 0 && k < hasChecksum_.size() && hasChecksum_[k];
  }
  std::uint64_t checksum(int page) const { return hasChecksum(page) ? checksums_[static_cast<std::size_t>(page)] : 0; }

  // The same entries (the checksums aside).
  friend bool operator==(const PageTable& a, const PageTable& b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t k = 0; k < n; ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }

 private:
  Entries entries_;
  std::vector<std::uint64_t> checksums_;
  std::vector<bool> hasChecksum_;
};

}  // namespace folix
