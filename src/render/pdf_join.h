// Joins PDF documents that cairo wrote into one, their pages one after
// another: how a book drawn in parts on several threads becomes one file.
#pragma once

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

}  // namespace folix::render
