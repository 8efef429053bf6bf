// Joins PDF documents that cairo wrote into one, their pages one after
// another: how a book drawn in parts on several threads becomes one file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/output_file.h"
#include "render/status.h"

namespace folix::render {

// Writes to output one PDF holding the pages of parts in order, each part
// a whole PDF as cairo writes it (one flat page tree, a catalog that names
// only it, an xref table). The metadata are the first part's. Fails,
// naming what it did not understand, on a part of another shape, and on a
// write that fails; output then keeps what was written.
Status joinPdfs(const std::vector<std::string>& parts, OutputFile& output);

// A page of one of the parts: page (from 0) of part's page tree.
struct PartPage {
  std::size_t part = 0;
  std::size_t page = 0;
};

// The same, the joined document's pages in the order given: each page of
// every part once. Fails, as above, and on an order that names a page no
// part has, or a page twice, or leaves one out.
Status joinPdfs(const std::vector<std::string>& parts, const std::vector<PartPage>& order, OutputFile& output);

}  // namespace folix::render
