// One printer stream of arbitrary bytes, read by the previewer's reader and
// checked against what must hold for any input: shared by the fuzzer and by
// the replay of saved inputs.
#pragma once

#include <string_view>

#include "preview/pcl_interpreter.h"

namespace folix::preview::fuzz {

// The bounds the checks read with: small, so that every input is read in a
// few milliseconds, and so that the fuzzer meets them.
ReadOptions checkOptions();

// Reads input three ways (from memory keeping every glyph, from a file in
// blocks of a few bytes, and from a stream copied as it is read) and aborts
// with a message on stderr at the first broken rule: the readings agree, a
// reading ends at the end of the stream or with one of the refusals, placed
// at a command of the stream itself and quoting at most its first bytes,
// and every side lies on its paper within the bounds.
void checkStream(std::string_view input);

}  // namespace folix::preview::fuzz
