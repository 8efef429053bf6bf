// The prompts shown on the terminal as well when the transcript goes
// elsewhere: with standard output a file or a pipe and the keys from a
// terminal, whoever types must see what is asked. The mirror sits between
// the console and its display and keyboard, and writes to its own
// descriptor (standard error) the line that stands open in the text stream
// when a line is read ("Enter alternate output file: "), or the last line
// or status row shown when a key is waited for.
#pragma once

#include <string>

#include "terminal/display.h"
#include "terminal/keyboard.h"
#include "text/cp437.h"

namespace folix {

class PromptMirror {
 public:
  // display and keyboard must outlive the mirror.
  PromptMirror(Display& display, Keyboard& keyboard, int promptFd, Charset charset);
  PromptMirror(const PromptMirror&) = delete;
  PromptMirror& operator=(const PromptMirror&) = delete;

  Display& display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }

 private:
  class MirroredDisplay final : public Display {
   public:
    MirroredDisplay(PromptMirror& mirror, Display& display) : mirror_(mirror), display_(display) {}
    void glyph(const Cell& cell) override;
    void carriageReturn() override { display_.carriageReturn(); }
    void lineFeed() override;
    void wrap() override { display_.wrap(); }
    void cursorMoved(int row, int column) override { display_.cursorMoved(row, column); }
    void cellsWritten(int row, int column, const std::vector<Cell>& cells) override {
      display_.cellsWritten(row, column, cells);
    }
    void bell() override { display_.bell(); }
    Status flush() override { return display_.flush(); }
    void statusRowShown(const std::vector<Cell>& cells) override;
    void settle(const ScreenModel& model) override { display_.settle(model); }
    void finish(const ScreenModel& model) override { display_.finish(model); }

   private:
    PromptMirror& mirror_;
    Display& display_;
  };

  class MirroredKeyboard final : public Keyboard {
   public:
    MirroredKeyboard(PromptMirror& mirror, Keyboard& keyboard) : mirror_(mirror), keyboard_(keyboard) {}
    int readKey() override;
    bool atEnd() const override { return keyboard_.atEnd(); }
    bool deliversLines() const override { return keyboard_.deliversLines(); }
    bool echoesLines() const override { return keyboard_.echoesLines(); }
    std::optional<TypedLine> readLineText() override;
    // The key wait's prompt is shown first: keys typed before it are the
    // ones dropped.
    void discardTypedAhead() override;

   private:
    PromptMirror& mirror_;
    Keyboard& keyboard_;
  };

  // Writes what is asked, once for each new prompt.
  void showPrompt(const std::string& text);
  // What a key wait asks: the line open in the text stream, else the last
  // line or status row shown.
  std::string keyPrompt() const;

  int fd_;
  Charset charset_;
  MirroredDisplay display_;
  MirroredKeyboard keyboard_;
  std::string openLine_;  // the glyphs since the last line end
  std::string lastLine_;  // the last line ended, or the last status row shown
  bool shown_ = false;    // the prompt as it stands has been written
};

}  // namespace folix
