// Runs programs for the preview tests; a PDF's words and boxes are read
// back as for every PDF the tests check (poppler_readback.h).
#pragma once

#include <string>
#include <vector>

#include "poppler_readback.h"

namespace folix::testing {

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally or could not start
  std::string out;
  std::string err;
};

// Runs argv[0] (a path or a name looked up in PATH) in folder, with
// /dev/null as its input; killed after timeoutSeconds.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder, int timeoutSeconds = 120);

}  // namespace folix::testing
