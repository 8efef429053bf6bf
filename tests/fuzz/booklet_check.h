// One booklet job on arbitrary bytes, checked against what must hold for
// any input: shared by the fuzzer and by the replay of saved inputs.
#pragma once

#include <string_view>

namespace folix::fuzz {

// The first byte chooses the options (bit 0 /W, bit 1 /X, bit 2 /P,
// bit 3 /D, bit 4 /F, bits 5-6 keys to ignore at the reinsert prompt, bit 7
// A4 paper); the rest is the input text. Analyses it, prints the booklet
// into a file and into an output whose passes are jobs (as a print
// queue's are), and aborts with a message on stderr at the first broken
// rule.
void checkBooklet(std::string_view input);

}  // namespace folix::fuzz
