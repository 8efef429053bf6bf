// Runs the folix binary as a user would with redirected input and output.
#pragma once

#include <string>
#include <vector>

namespace folix::testing {

struct BinaryRun {
  std::string output;  // everything written to standard output
  int exitCode = -1;   // -1 when it did not exit normally
  bool timedOut = false;
};

// Runs folix with args in folder, stdin fed with input and then closed (or
// /dev/null), stdout and stderr captured. Killed after timeoutSeconds, so a
// hang fails the test instead of stopping the suite.
BinaryRun runFolix(const std::vector<std::string>& args, const std::string& input, const std::string& folder,
                   int timeoutSeconds = 30);

}  // namespace folix::testing
