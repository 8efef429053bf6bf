#include "terminal/window_size.h"

#include <signal.h>
#include <sys/ioctl.h>

namespace folix {

namespace {

volatile sig_atomic_t gWindowChanged = 0;
struct sigaction gPreviousWinch {};

void onWindowChange(int) { gWindowChanged = 1; }

}  // namespace

std::optional<WindowSize> windowSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return WindowSize{size.ws_row, size.ws_col};
}

WindowSizeWatch::WindowSizeWatch(int fd) : fd_(fd) {
  gWindowChanged = 0;
  struct sigaction action {};
  action.sa_handler = onWindowChange;
  // Reads of the keyboard go on after it; the key poll wakes up anyway.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, &gPreviousWinch);
}

WindowSizeWatch::~WindowSizeWatch() { ::sigaction(SIGWINCH, &gPreviousWinch, nullptr); }

std::optional<WindowSize> WindowSizeWatch::changedSize() {
  if (gWindowChanged == 0) return std::nullopt;
  gWindowChanged = 0;
  return windowSizeOf(fd_);
}

}  // namespace folix
