// Whether the bytes the printing reads of a page are those its analysis
// read: the page table keeps each page's checksum.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/status.h"
#include "pagination/page_table.h"

namespace folix {

// Success when table keeps no checksum for page or checksum is the one it
// keeps; otherwise 62 on the input, with words that name the page.
Status checkPageChecksum(const PageTable& table, int page, std::uint64_t checksum);
// The same for the page's bytes.
Status checkPage(const PageTable& table, int page, std::string_view bytes);

// The failed read of page's bytes, a short one (62) with words that say the
// text now ends before the page does.
Status pageMissing(const Status& read, int page);

}  // namespace folix
