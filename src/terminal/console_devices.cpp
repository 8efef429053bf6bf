#include "terminal/console_devices.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "terminal/locale_charset.h"
#include "terminal/plain_display.h"
#include "terminal/stream_keyboard.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keyboard.h"
#include "terminal/terminfo.h"

namespace folix {

namespace {

// Lines from a terminal in its own line mode: it echoes what is typed and
// the line end, so the console must not echo them again.
class EchoedLineKeyboard final : public Keyboard {
 public:
  explicit EchoedLineKeyboard(int fd) : fd_(fd), lines_(fd) {}
  int readKey() override { return lines_.readKey(); }
  bool atEnd() const override { return lines_.atEnd(); }
  bool deliversLines() const override { return true; }
  bool echoesLines() const override { return true; }
  std::optional<TypedLine> readLineText() override { return lines_.readLineText(); }
  // The line being typed goes too: the terminal holds it until its end.
  void discardTypedAhead() override {
    lines_.dropBuffered();
    static_cast<void>(::tcflush(fd_, TCIFLUSH));
  }

 private:
  int fd_;
  StreamKeyboard lines_;
};

}  // namespace

ConsoleDevices::ConsoleDevices(int inputFd, int outputFd) {
  const bool screenIsTerminal = ::isatty(outputFd) == 1;
  // The terminal database is read only for a screen that is a terminal.
  std::optional<TerminalAbilities> abilities;
  if (screenIsTerminal) abilities = terminalAbilities(std::getenv("TERM"));
  const bool smartScreen = abilities.has_value();
  const bool keysFromTerminal = ::isatty(inputFd) == 1;
  const Charset charset = screenIsTerminal && !localeUsesUtf8() ? Charset::ascii : Charset::utf8;

  TerminalDisplay* terminal = nullptr;
  if (smartScreen) {
    sizeWatch_.emplace(outputFd);
    auto display = std::make_unique<TerminalDisplay>(
        outputFd, windowSizeOf(outputFd).value_or(WindowSize{}), charset, [this] { return sizeWatch_->changedSize(); },
        *abilities);
    terminal = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<PlainDisplay>(outputFd, charset);
  }

  // Keys are edited raw only when the screen follows the model; otherwise
  // the terminal's own line editing shows what is typed.
  if (smartScreen && keysFromTerminal) rawMode_.emplace(inputFd, outputFd);
  if (rawMode_ && rawMode_->active()) {
    keyboard_ = std::make_unique<TerminalKeyboard>(inputFd, abilities->keys);
    terminal->setEndingListener([](const std::string& bytes) { TerminalMode::setEndingBytes(bytes); });
  } else if (screenIsTerminal && keysFromTerminal) {
    keyboard_ = std::make_unique<EchoedLineKeyboard>(inputFd);
  } else {
    keyboard_ = std::make_unique<StreamKeyboard>(inputFd);
  }
}

ConsoleDevices::~ConsoleDevices() {
  // The keyboard and the raw mode go before the display, which the mode's
  // ending still refers to; the display's last bytes go out first.
  if (display_) static_cast<void>(display_->flush());  // nothing is left to report to
  keyboard_.reset();
  rawMode_.reset();
}

}  // namespace folix
