#include "terminal/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "os/signals.h"

namespace folix {

namespace {

// The signal handlers reach only plain static data.
int gInputFd = -1;
int gOutputFd = -1;
termios gSaved{};
termios gRaw{};
volatile sig_atomic_t gRawWanted = 0;

// Two buffers, so that a signal that comes while one is being filled finds
// the other one whole.
constexpr std::size_t kEndingRoom = 64;
char gEnding[2][kEndingRoom];
volatile sig_atomic_t gEndingLength[2] = {0, 0};
volatile sig_atomic_t gEndingCurrent = 0;

void putBack() {
  ::tcsetattr(gInputFd, TCSANOW, &gSaved);
  if (gOutputFd >= 0) {
    static const char kNormalColours[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored = ::write(gOutputFd, kNormalColours, sizeof kNormalColours - 1);
  }
}

void writeEnding() {
  if (gOutputFd < 0) return;
  const int current = gEndingCurrent;
  const auto length = static_cast<std::size_t>(gEndingLength[current]);
  if (length > 0) [[maybe_unused]]
    const ssize_t ignored = ::write(gOutputFd, gEnding[current], length);
}

// What every way out by a signal does with the terminal.
void restoreOnSignal() {
  if (gInputFd < 0) return;
  putBack();
  writeEnding();
}

void resumeAfterStop() {
  if (gInputFd >= 0 && gRawWanted) ::tcsetattr(gInputFd, TCSANOW, &gRaw);
}

}  // namespace

void TerminalMode::setEndingBytes(std::string_view bytes) {
  const int next = 1 - gEndingCurrent;
  const std::size_t length = bytes.size() < kEndingRoom ? bytes.size() : kEndingRoom;
  for (std::size_t i = 0; i < length; ++i) gEnding[next][i] = bytes[i];
  gEndingLength[next] = static_cast<sig_atomic_t>(length);
  gEndingCurrent = next;
}

TerminalMode::TerminalMode(int inputFd, int outputFd) {
  if (::tcgetattr(inputFd, &gSaved) != 0) return;
  gInputFd = inputFd;
  gOutputFd = outputFd;
  gRaw = gSaved;
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  gRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  gRaw.c_cc[VMIN] = 1;
  gRaw.c_cc[VTIME] = 0;
  signals::setTerminalHooks(restoreOnSignal, resumeAfterStop);

  gRawWanted = 1;
  if (::tcsetattr(inputFd, TCSANOW, &gRaw) != 0) {
    gRawWanted = 0;
    return;
  }
  active_ = true;
}

TerminalMode::~TerminalMode() {
  if (gInputFd < 0) return;
  gRawWanted = 0;
  putBack();
  writeEnding();
  signals::setTerminalHooks(nullptr, nullptr);
  gInputFd = -1;
}

}  // namespace folix
