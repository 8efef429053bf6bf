#include "fuzz/booklet_check.h"
#include "support/replay_inputs.h"

int main(int argc, char** argv) {
  return folix::fuzz::replayInputs(argc, argv, [](const std::string& input) { folix::fuzz::checkBooklet(input); });
}
