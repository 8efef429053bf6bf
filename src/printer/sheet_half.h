// The two halves of a sheet side, each one page of the booklet.
#pragma once

namespace folix {

enum class SheetHalf { left, right };

}  // namespace folix
