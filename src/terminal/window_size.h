// The size of the terminal window that shows the screen, and word of its
// changes (the user resizes the window while a job runs).
#pragma once

#include <optional>

namespace folix {

struct WindowSize {
  int rows = 25;
  int columns = 80;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size of the terminal on fd; nullopt when it does not say.
std::optional<WindowSize> windowSizeOf(int fd);

// Catches SIGWINCH while it lives; one at a time per process. The handler
// only notes that a change came; the size is read where it is asked for.
class WindowSizeWatch {
 public:
  explicit WindowSizeWatch(int fd);
  ~WindowSizeWatch();
  WindowSizeWatch(const WindowSizeWatch&) = delete;
  WindowSizeWatch& operator=(const WindowSizeWatch&) = delete;

  // The new size once a change has been signalled since the last call.
  std::optional<WindowSize> changedSize();

 private:
  int fd_;
};

}  // namespace folix
