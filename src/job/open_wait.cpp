#include "job/open_wait.h"

namespace folix {

namespace {

// The whole status row, still empty below the analysis: the print run
// takes it over once the output is open.
constexpr Column waitColumn{1};
constexpr std::size_t waitWidth = 80;
constexpr int lookMs = 20;
// Ctrl-C as a key: where the terminal does not make it a signal.
constexpr Key controlC{3};

// "Waiting for NAME" in width columns at most: a long name loses its start,
// so that its end (the file's own name) shows, and never half a UTF-8
// character.
std::string waitingText(const std::string& name, std::size_t width) {
  const std::string label = "Waiting for ";
  if (label.size() + name.size() <= width) return label + name;
  std::size_t from = name.size() - (width - label.size() - 3);
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return label + "..." + name.substr(from);
}

}  // namespace

OpenWait::OpenWait(Console& console, const Clock& clock, Row statusRow, std::string name)
    : console_(console), clock_(clock), statusRow_(statusRow), name_(std::move(name)) {}

Status OpenWait::look(bool fifo) {
  if (!shown_) {
    shown_ = true;
    start_ = clock_.elapsedMilliseconds();
    console_.writeAt(waitingText(name_, waitWidth), statusRow_, waitColumn, Attribute::brightWhite);
    console_.showStatusRow(statusRow_);
  }
  if (clock_.elapsedMilliseconds() - start_ >= openWaitLimitMs) {
    return Status(ErrorNumber::deviceTimedOut, Operation::open, printerChannel,
                  fifo ? "Nobody opened " + name_ + " for reading within 10 seconds"
                       : name_ + " was not ready within 10 seconds");
  }
  // Keys from a redirected stream are the answers to come: the wait takes
  // none of them.
  if (!console_.keysAreTyped()) {
    clock_.pause(lookMs);
    return {};
  }
  const Key key = console_.readKey();
  if (key == keys::escape || key == controlC) return Status::abandoned("nothing was sent to " + name_);
  return {};
}

void OpenWait::end() {
  if (!shown_) return;
  console_.writeAt(std::string(waitWidth, ' '), statusRow_, waitColumn, Attribute::lightGrey);
  shown_ = false;
}

}  // namespace folix
