#include "job/platform.h"

namespace folix {

Platform::Platform(Console& console, ChannelTable& channels, const Clock& clock, std::vector<TextValue> arguments,
                   Paper paper)
    : console_(console),
      channels_(channels),
      clock_(clock),
      arguments_(std::move(arguments)),
      commandTail_(commandTailFrom(arguments_)),
      paper_(std::move(paper)) {}

TextValue commandTailFrom(const std::vector<TextValue>& arguments) {
  TextValue tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += arguments[i];
  }
  const std::size_t start = tail.find_first_not_of(" \t");
  return start == TextValue::npos ? TextValue{} : tail.substr(start);
}

TextValue commandTailFrom(int argc, const char* const* argv) { return commandTailFrom(argumentsFrom(argc, argv)); }

std::vector<TextValue> argumentsFrom(int argc, const char* const* argv) {
  std::vector<TextValue> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace folix
