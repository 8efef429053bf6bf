#include "fuzz/stream_check.h"
#include "replay_inputs.h"

int main(int argc, char** argv) {
  return folix::fuzz::replayInputs(argc, argv,
                                   [](const std::string& input) { folix::preview::fuzz::checkStream(input); });
}
