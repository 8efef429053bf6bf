#include "terminal/prompt_mirror.h"

#include "os/fd_writer.h"
#include "terminal/glyph_text.h"

namespace folix {

PromptMirror::PromptMirror(Display& display, Keyboard& keyboard, int promptFd, Charset charset)
    : fd_(promptFd), charset_(charset), display_(*this, display), keyboard_(*this, keyboard) {}

void PromptMirror::showPrompt(const std::string& text) {
  if (shown_ || text.empty()) return;
  shown_ = true;
  // A terminal that is gone only loses the mirror: the transcript holds all.
  static_cast<void>(writeAll(fd_, text));
}

void PromptMirror::MirroredDisplay::glyph(const Cell& cell) {
  display_.glyph(cell);
  if (cell.tail) return;
  mirror_.openLine_ += glyphText(cell, mirror_.charset_);
  mirror_.shown_ = false;
}

void PromptMirror::MirroredDisplay::lineFeed() {
  display_.lineFeed();
  if (!mirror_.openLine_.empty()) mirror_.lastLine_ = mirror_.openLine_;
  mirror_.openLine_.clear();
  mirror_.shown_ = false;
}

void PromptMirror::MirroredDisplay::statusRowShown(const std::vector<Cell>& cells) {
  display_.statusRowShown(cells);
  std::string line;
  for (const Cell& cell : cells) line += glyphText(cell, mirror_.charset_);
  line.erase(line.find_last_not_of(' ') + 1);
  mirror_.lastLine_ = line;
  mirror_.shown_ = false;
}

// The key's Enter, echoed by the terminal, ends the line.
std::string PromptMirror::keyPrompt() const { return openLine_.empty() ? lastLine_ + " " : openLine_; }

int PromptMirror::MirroredKeyboard::readKey() {
  mirror_.showPrompt(mirror_.keyPrompt());
  return keyboard_.readKey();
}

void PromptMirror::MirroredKeyboard::discardTypedAhead() {
  mirror_.showPrompt(mirror_.keyPrompt());
  keyboard_.discardTypedAhead();
}

std::optional<TypedLine> PromptMirror::MirroredKeyboard::readLineText() {
  mirror_.showPrompt(mirror_.openLine_);
  return keyboard_.readLineText();
}

}  // namespace folix
