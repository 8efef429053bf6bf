#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace folix::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr int kCommandSeconds = 10;
const char kSessionName[] = "folix";

struct CommandResult {
  std::string output;
  bool ok = false;  // ran and exited with 0 in time
};

// Runs argv without a shell, its output captured; killed when it overruns
// the deadline, so a stuck tmux client cannot stall the suite.
CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  // A test run from inside tmux must not talk to that tmux.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) environment.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(kCommandSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd watch{out[0], POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[8192];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n > 0) {
      result.output.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeWhole(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> splitRows(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

void applySgr(const std::string& parameters, ScreenCell& pen) {
  std::vector<int> values;
  std::string field;
  for (char c : parameters + ";") {
    if (c == ';' || c == ':') {
      values.push_back(field.empty() ? 0 : std::stoi(field));
      field.clear();
    } else if (c >= '0' && c <= '9') {
      field.push_back(c);
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = ScreenCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = v - 30;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = v - 40;
    } else if (v == 49) {
      pen.background = -1;
    } else if (v >= 90 && v <= 97) {
      pen.foreground = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.background = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      int colour = -2;  // a colour outside the 16 that the program uses
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        colour = values[i + 2];
        i += 2;
      } else if (values[i + 1] == 2) {
        i += 4;
      }
      (v == 38 ? pen.foreground : pen.background) = colour;
    }
  }
}

}  // namespace

std::vector<ScreenRow> parseColouredCapture(std::string_view capture, int width) {
  std::vector<ScreenRow> rows;
  ScreenRow row;
  ScreenCell pen;
  auto endRow = [&] {
    row.resize(static_cast<std::size_t>(width));
    rows.push_back(row);
    row.clear();
  };
  std::size_t i = 0;
  while (i < capture.size()) {
    const auto c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      endRow();
      ++i;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7e)) ++end;
      if (end < capture.size() && capture[end] == 'm') applySgr(std::string(capture.substr(i + 2, end - i - 2)), pen);
      i = end + 1;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == ']') {
      // A string such as a hyperlink: up to BEL or ESC backslash.
      std::size_t end = i + 2;
      while (end < capture.size() && capture[end] != '\a' &&
             !(capture[end] == 0x1b && end + 1 < capture.size() && capture[end + 1] == '\\')) {
        ++end;
      }
      i = end + (end < capture.size() && capture[end] == '\a' ? 1 : 2);
    } else {
      const std::size_t length = std::min(utf8Length(c), capture.size() - i);
      ScreenCell cell = pen;
      cell.text = std::string(capture.substr(i, length));
      row.push_back(cell);
      i += length;
    }
  }
  if (!row.empty()) endRow();
  return rows;
}

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::string screenText(const TmuxSession::Screen& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) text += std::to_string(i + 1) + "|" + screen[i] + "\n";
  return text;
}

std::string TmuxSession::unavailableReason() {
  if (!runCommand({"tmux", "-V"}).ok) return "tmux is not installed; the terminal tests need it";
  return "";
}

TmuxSession::TmuxSession(const std::string& folder, const std::string& command)
    : TmuxSession(folder, command, columns, rows) {}

TmuxSession::TmuxSession(const std::string& folder, const std::string& command, int width, int height, bool logOutput)
    : width_(width), height_(height) {
  socket_ = control("tmux.sock");
  // A socket name has room for about 107 bytes.
  if (socket_.size() > 100) {
    error_ = "the temporary folder's path is too long for a tmux socket: " + socket_;
    return;
  }
  auto at = [this](const char* name) { return shellQuoted(control(name)); };
  // The program's own process runs the command (exec), so that its pid is
  // the one whose reads are counted.
  writeWhole(control("program.sh"), "echo $$ > " + at("pid") + "\nexec " + command + "\n");
  // The settings are saved around the program by the same shell, and the
  // trap keeps that shell alive when Ctrl-C ends the program. The exit file
  // appears whole (renamed into place), after the settings are saved.
  std::string script;
  // Answers typed in a test are kept in a history of the test's own, never
  // in the user's; a command can still name another.
  script += "export XDG_STATE_HOME=" + at("state") + "\n";
  // A logged command waits until the log is running, so that it misses
  // nothing.
  if (logOutput) script += "while [ ! -e " + at("go") + " ]; do sleep 0.01; done\n";
  script += "stty -g > " + at("before") + "\n";
  script += "trap : INT\n";
  script += "bash " + at("program.sh") + "\n";
  script += "status=$?\n";
  script += "stty -g > " + at("after") + "\n";
  script += "echo \"$status\" > " + at("exit.tmp") + "\n";
  script += "mv " + at("exit.tmp") + " " + at("exit") + "\n";
  script += "exec sleep 600\n";
  writeWhole(control("run.sh"), script);
  // The options come first, so that the pane has all 25 rows from the
  // moment the program starts.
  const std::vector<std::vector<std::string>> commands = {
      {"set-option", "-g", "status", "off"},
      {"set-option", "-g", "default-size", std::to_string(width) + "x" + std::to_string(height)},
      {"set-option", "-g", "default-shell", "/bin/sh"},
      // A terminal with the 16 colours of the PC screen; a command can name
      // another with TERM.
      {"set-option", "-g", "default-terminal", "tmux-256color"},
      {"new-session", "-d", "-s", kSessionName, "-x", std::to_string(width), "-y", std::to_string(height), "-c", folder,
       "exec bash " + at("run.sh")},
  };
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
  for (const auto& part : commands) {
    if (argv.size() > 5) argv.emplace_back(";");
    argv.insert(argv.end(), part.begin(), part.end());
  }
  const CommandResult started = runCommand(argv);
  serverStarted_ = true;
  if (!started.ok) {
    error_ = "tmux did not start: " + started.output;
    return;
  }
  const std::string wanted = std::to_string(width) + "x" + std::to_string(height);
  const std::string size = paneSize();
  if (size != wanted) error_ = "the pane is " + size + ", not " + wanted;
  if (logOutput) {
    bool ok = false;
    tmux({"pipe-pane", "-o", "-t", kSessionName, "cat > " + shellQuoted(control("output.log"))}, &ok);
    if (!ok) error_ = "tmux cannot log the pane's output";
    // The log's reader must be running before the command writes.
    const auto deadline = Clock::now() + std::chrono::seconds(kCommandSeconds);
    while (!readWhole(control("output.log")) && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    writeWhole(control("go"), "");
  }
}

bool TmuxSession::resize(int width, int height) {
  bool ok = false;
  tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(width), "-y", std::to_string(height)}, &ok);
  if (ok) {
    width_ = width;
    height_ = height;
  }
  return ok && paneSize() == std::to_string(width) + "x" + std::to_string(height);
}

std::pair<int, int> TmuxSession::cursor() const {
  const std::string place = tmux({"display-message", "-p", "-t", kSessionName, "#{cursor_y} #{cursor_x}"});
  int row = -1, column = -1;
  std::istringstream(place) >> row >> column;
  return {row + 1, column + 1};
}

std::string TmuxSession::outputLog() const { return readWhole(control("output.log")).value_or(""); }

TmuxSession::~TmuxSession() {
  if (serverStarted_) runCommand({"tmux", "-S", socket_, "kill-server"});
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, bool* ok) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  CommandResult result = runCommand(argv);
  if (ok != nullptr) *ok = result.ok;
  return result.output;
}

std::string TmuxSession::paneSize() const {
  std::string size = tmux({"display-message", "-p", "-t", kSessionName, "#{pane_width}x#{pane_height}"});
  while (!size.empty() && size.back() == '\n') size.pop_back();
  return size;
}

int TmuxSession::cursorRow() const {
  const std::string row = tmux({"display-message", "-p", "-t", kSessionName, "#{cursor_y}"});
  return std::atoi(row.c_str()) + 1;
}

void TmuxSession::type(const std::string& literalText) const {
  tmux({"send-keys", "-t", kSessionName, "-l", literalText});
}

void TmuxSession::press(const std::string& keyName) const { tmux({"send-keys", "-t", kSessionName, keyName}); }

TmuxSession::Screen TmuxSession::capture() const {
  Screen screen = splitRows(tmux({"capture-pane", "-p", "-t", kSessionName}));
  screen.resize(static_cast<std::size_t>(height_));
  return screen;
}

std::vector<ScreenRow> TmuxSession::captureCells() const {
  std::vector<ScreenRow> cells =
      parseColouredCapture(tmux({"capture-pane", "-p", "-e", "-N", "-t", kSessionName}), width_);
  cells.resize(static_cast<std::size_t>(height_), ScreenRow(static_cast<std::size_t>(width_)));
  return cells;
}

bool TmuxSession::waitFor(const std::function<bool(const Screen&)>& ready, double seconds) const {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (ready(capture())) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::waitForText(const std::string& text, double seconds) const {
  return waitFor(
      [&](const Screen& screen) {
        for (const std::string& row : screen) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      seconds);
}

std::optional<int> TmuxSession::waitForExit(double seconds) const {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (const auto status = readWhole(control("exit"))) return std::stoi(*status);
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::settingsBefore() const { return readWhole(control("before")).value_or("(none)"); }

std::string TmuxSession::settingsAfter() const { return readWhole(control("after")).value_or("(none)"); }

std::optional<long long> TmuxSession::programBytesRead() const {
  const auto pid = readWhole(control("pid"));
  if (!pid || pid->empty() || readWhole(control("exit"))) return std::nullopt;
  std::ifstream io("/proc/" + std::to_string(std::stol(*pid)) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return std::nullopt;
}

bool TmuxSession::waitForProgramBytesRead(long long atLeast, double seconds) const {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto read = programBytesRead();
    if (read && *read >= atLeast) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace folix::testing
