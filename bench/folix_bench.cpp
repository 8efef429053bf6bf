// Speed and memory of the folix binary, each set beside a plain baseline:
//   a. analysing a large text (/C) against a sequential read of it;
//   b. a whole 512-page job into a file against copying the text with cat
//      and, where installed, against enscript | psbook | psnup -2, with the
//      job's write and read calls counted by strace;
//   c. peak memory of a job whose one page is 200 MB against one of 20 MB;
//   d. processor time while the program waits 2 s at the reinsert prompt,
//      with the keyboard a terminal and with stdin a pipe held open;
//   e. the start of a job, redirected and on terminals whose types are read
//      from terminfo, beside another build's in turns (--against).
//   f. peak memory of a job of 200,000 pages in sections against one of
//      2,000 (the page table grows with the pages, nothing else does).
// Where folix-preview is built, b also times it drawing that job.
//
// Usage: folix_bench [--quick] [--folix BINARY] [--against BINARY] [folder]
// The files are made in a fresh folder inside folder (default $TMPDIR or
// /tmp) and removed at the end. --quick makes every file 10 times smaller;
// --folix measures another build of the program (an older one, to compare);
// --against times another build's start in turns with this one's.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using folix::bench::fail;
using folix::bench::fileSize;
using folix::bench::installed;
using folix::bench::median;

using Clock = std::chrono::steady_clock;
constexpr std::int64_t megabyte = 1000 * 1000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// --- Files ----------------------------------------------------------------

// Writes size bytes made of line repeated (cut where size ends).
void writeRepeated(const std::string& path, const std::string& line, std::int64_t size) {
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += line;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int64_t left = size; left > 0;) {
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.close();
  if (!out) fail("cannot write " + path);
}

// Reads the whole file in 64 KiB blocks, as cat would; seconds taken.
double sequentialRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path);
  std::vector<char> buffer(64 * 1024);
  const auto start = Clock::now();
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  const double taken = secondsSince(start);
  ::close(fd);
  if (total != fileSize(path)) fail("short read of " + path);
  return taken;
}

// --- Child processes ------------------------------------------------------

struct ChildResult {
  double wallSeconds = 0;
  double cpuSeconds = 0;   // user + system
  long maxResidentKb = 0;  // ru_maxrss
  int status = -1;
  std::string output;  // what it wrote to a pseudo-terminal or a pipe
};

// Waits for pid at most limitSeconds, then kills it, so a hang ends the
// benchmark with a message instead of never. drain, when set, is read while
// waiting, so that the child never blocks on a full terminal.
ChildResult awaitChild(pid_t pid, Clock::time_point started, double limitSeconds, int drain = -1,
                       std::string* sink = nullptr) {
  ChildResult result;
  rusage usage{};
  const auto deadline = started + std::chrono::duration<double>(limitSeconds);
  const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    int status = 0;
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      result.status = status;
      break;
    }
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      fail("the child took more than " + std::to_string(static_cast<int>(limitSeconds)) + " s and was killed");
    }
    if (drain >= 0) {
      pollfd watch{drain, POLLIN, 0};
      if (::poll(&watch, 1, 5) > 0) {
        char chunk[4096];
        const ssize_t n = ::read(drain, chunk, sizeof chunk);
        if (n > 0 && sink != nullptr) sink->append(chunk, static_cast<std::size_t>(n));
      }
    } else if (exited >= 0) {
      // Woken the moment the child ends: a sleep between looks would add up
      // to its own length to every time measured.
      pollfd watch{exited, POLLIN, 0};
      ::poll(&watch, 1, 100);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  result.wallSeconds = secondsSince(started);
  if (exited >= 0) ::close(exited);
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.maxResidentKb = usage.ru_maxrss;
  return result;
}

std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs program with args in folder, stdin from the text input (then closed)
// and stdout into the file outputPath (or /dev/null).
ChildResult run(std::vector<std::string> args, const std::string& folder, const std::string& input,
                const std::string& outputPath = "/dev/null", double limitSeconds = 600) {
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) fail("pipe failed");
  const auto started = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(feed[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    auto argv = argvOf(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(feed[0]);
  // The answers are a few bytes, far below what a pipe holds.
  if (!input.empty() && ::write(feed[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    fail("cannot feed the child");
  }
  ::close(feed[1]);
  ChildResult result = awaitChild(pid, started, limitSeconds);
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
    fail(args[0] + " did not end with exit code 0");
  }
  return result;
}

// The fastest of count runs: the others met a busier machine.
ChildResult fastestOf(int count, const std::vector<std::string>& args, const std::string& folder,
                      const std::string& input, const std::string& outputPath = "/dev/null") {
  std::optional<ChildResult> best;
  for (int i = 0; i < count; ++i) {
    ChildResult r = run(args, folder, input, outputPath);
    if (!best || r.wallSeconds < best->wallSeconds) best = r;
  }
  return *best;
}

// Processor time used so far by a running process, from /proc (clock ticks).
double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct PromptWait {
  double waitCpuSeconds = 0;   // used between the prompt and the Escape
  double totalCpuSeconds = 0;  // the whole run
  double waitedSeconds = 0;
};

// Runs a simplex job on a pseudo-terminal (the screen always; the keyboard
// too unless keysFromPipe, when stdin is a pipe kept open), waits until the
// reinsert prompt shows, leaves it waiting for holdSeconds and answers Escape.
PromptWait waitAtPrompt(const std::string& folix, const std::string& folder, bool keysFromPipe, double holdSeconds) {
  int keys[2] = {-1, -1};
  if (keysFromPipe && ::pipe2(keys, O_CLOEXEC) != 0) fail("pipe failed");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  const auto started = Clock::now();
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) fail("forkpty failed");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (keysFromPipe) ::dup2(keys[0], STDIN_FILENO);
    std::vector<std::string> args = {folix, "prompt.txt", "/A"};
    auto argv = argvOf(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (keysFromPipe) ::close(keys[0]);
  const int keyboard = keysFromPipe ? keys[1] : terminal;

  std::string screen;
  const auto readUntil = [&](const std::string& text, double limitSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(limitSeconds);
    while (screen.find(text) == std::string::npos) {
      if (Clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail("\"" + text + "\" did not appear on the terminal within " +
             std::to_string(static_cast<int>(limitSeconds)) + " s");
      }
      pollfd watch{terminal, POLLIN, 0};
      if (::poll(&watch, 1, 20) > 0) {
        char chunk[4096];
        const ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n > 0) screen.append(chunk, static_cast<std::size_t>(n));
      }
    }
  };
  const auto type = [&](const std::string& bytes) {
    if (::write(keyboard, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("cannot type");
  };

  readUntil("Enter alternate output file", 30);
  type(keysFromPipe ? "prompt.prn\n" : "prompt.prn\r");
  readUntil("Reinsert paper & press Enter", 30);
  const double before = cpuSecondsOf(pid);
  const auto waitStart = Clock::now();
  // Keep reading what the program shows, as a terminal would.
  while (secondsSince(waitStart) < holdSeconds) {
    pollfd watch{terminal, POLLIN, 0};
    if (::poll(&watch, 1, 20) > 0) {
      char chunk[4096];
      const ssize_t n = ::read(terminal, chunk, sizeof chunk);
      if (n > 0) screen.append(chunk, static_cast<std::size_t>(n));
    }
  }
  PromptWait result;
  result.waitCpuSeconds = cpuSecondsOf(pid) - before;
  result.waitedSeconds = secondsSince(waitStart);
  type("\x1b");
  ChildResult end = awaitChild(pid, started, 60, terminal, &screen);
  if (keysFromPipe) ::close(keys[1]);
  ::close(terminal);
  // Escape abandons the job, which exits with 1.
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 1) fail("the abandoned prompt job did not exit with 1");
  result.totalCpuSeconds = end.cpuSeconds;
  return result;
}

// One /C job of a one-line file on a pseudo-terminal of 80 x 25 as term
// names it: the start of a job with its screen, its terminal type read from
// terminfo.
ChildResult countOnTerminal(const std::string& folix, const std::string& folder, const char* term) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  const auto started = Clock::now();
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) fail("forkpty failed");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::setenv("TERM", term, 1);
    std::vector<std::string> args = {folix, "start.txt", "/C"};
    auto argv = argvOf(args);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string screen;
  ChildResult end = awaitChild(pid, started, 60, terminal, &screen);
  ::close(terminal);
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) fail("the count on a terminal did not exit with 0");
  return end;
}

struct CallCounts {
  long outputWrites = 0;  // write calls on a descriptor opened on the output
  long inputReads = 0;    // read calls on a descriptor opened on the input
  long otherWrites = 0;   // the screen and anything else
};

// Counts the calls in an strace log, following which descriptor names which
// file through opens, duplicates and closes.
CallCounts countCalls(const std::string& log, const std::string& output, const std::string& input) {
  std::ifstream in(log);
  if (!in) fail("no strace log " + log);
  std::map<long, std::string> names;
  CallCounts counts;
  const auto resultOf = [](const std::string& line) {
    const std::size_t equals = line.rfind(" = ");
    return equals == std::string::npos ? -1L : std::strtol(line.c_str() + equals + 3, nullptr, 10);
  };
  const auto firstNumber = [](const std::string& line) {
    const std::size_t open = line.find('(');
    return open == std::string::npos ? -1L : std::strtol(line.c_str() + open + 1, nullptr, 10);
  };
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos) continue;
    const std::string call = line.substr(0, open);
    if (call == "open" || call == "openat") {
      const std::size_t q1 = line.find('"');
      const std::size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
      const long fd = resultOf(line);
      if (q2 != std::string::npos && fd >= 0) {
        const std::string path = line.substr(q1 + 1, q2 - q1 - 1);
        const std::size_t slash = path.rfind('/');
        names[fd] = slash == std::string::npos ? path : path.substr(slash + 1);
      }
    } else if (call == "close") {
      names.erase(firstNumber(line));
    } else if (call == "dup" || call == "dup2" || call == "dup3") {
      const long fd = resultOf(line);
      if (fd >= 0) names[fd] = names[firstNumber(line)];
    } else if (call.find("read") != std::string::npos) {
      if (names[firstNumber(line)] == input) ++counts.inputReads;
    } else if (call.find("write") != std::string::npos) {
      if (names[firstNumber(line)] == output) {
        ++counts.outputWrites;
      } else {
        ++counts.otherWrites;
      }
    }
  }
  return counts;
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "unknown";
}

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(megabyte));
  return text;
}

void removeFile(const std::string& path) { std::filesystem::remove(path); }

}  // namespace

int main(int argc, char** argv) {
  // --against: a build whose start is timed in turns with this one.
  const folix::bench::BenchArguments arguments =
      folix::bench::benchArguments(argc, argv, {{"--folix", FOLIX_BINARY}, {"--against", ""}});
  const bool quick = arguments.quick;
  const std::string folix = arguments.binary("--folix");
  const std::string against = arguments.binary("--against");
  const std::string folder = folix::bench::makeWorkFolder(arguments.base, "folix-bench");
  const auto file = [&](const std::string& name) { return folder + "/" + name; };
  const std::int64_t scale = quick ? 10 : 1;

  std::printf("folix_bench  %s\n", folix.c_str());
  std::printf("machine      %s, %ld processors (nproc %u)\n", cpuModel().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN),
              std::thread::hardware_concurrency());
  std::printf("folder       %s\n\n", folder.c_str());

  // a. Lines of 4,998 characters keep 150 MB under the 512-page limit
  //    (455 pages), so the analysis reads all of it.
  {
    const std::string name = "analysis.txt";
    const std::int64_t size = 150 * megabyte / scale;
    writeRepeated(file(name), std::string(4998, 'a') + "\r\n", size);
    sequentialRead(file(name));  // into the page cache, for both sides alike
    double read = 1e9;
    for (int i = 0; i < 3; ++i) read = std::min(read, sequentialRead(file(name)));
    const ChildResult analysis = fastestOf(3, {folix, name, "/C"}, folder, "");
    std::printf("a. analysis of %s of CR LF lines of 4,998 characters (folix %s /C), fastest of 3\n",
                megabytes(size).c_str(), name.c_str());
    std::printf("   sequential read (64 KiB blocks)  %8.3f s  %8.0f MB/s\n", read,
                static_cast<double>(size) / read / 1e6);
    std::printf("   folix /C                         %8.3f s  %8.0f MB/s   ratio %.2f\n\n", analysis.wallSeconds,
                static_cast<double>(size) / analysis.wallSeconds / 1e6, analysis.wallSeconds / read);
    removeFile(file(name));
  }

  // b. 512 pages of 66 lines of 78 characters: the most a booklet prints.
  //    The runs take turns (folix, cat, pipeline, folix, ...), so a machine
  //    that speeds up or slows down meets all of them alike.
  {
    const std::string name = "job512.txt";
    const std::int64_t size = 512 * 66 * 80;
    writeRepeated(file(name), std::string(78, 'b') + "\r\n", size);
    const std::vector<std::string> job = {folix, name, "/A", "/X", "/P"};
    const std::vector<std::string> copy = {"/bin/cat", name};
    const std::string enscript = installed("enscript");
    const bool pipelineThere = !enscript.empty() && !installed("psbook").empty() && !installed("psnup").empty();
    const std::vector<std::string> pipeline = {"/bin/sh", "-c",
                                               "enscript -q -p - " + name + " | psbook -q | psnup -q -2 > pipeline.ps"};

    constexpr int runs = 11;
    std::vector<double> jobTimes, copyTimes, pipelineTimes;
    run(job, folder, "job512.prn\n");  // warm-up: binary, text and output into the caches
    // Each run starts with nothing left to write from the run before: the
    // writeback of one run's output would otherwise slow the next one, and
    // the pipeline's 3 MB fall on whichever runs after it.
    for (int i = 0; i < runs; ++i) {
      ::sync();
      jobTimes.push_back(run(job, folder, "job512.prn\n").wallSeconds);
      ::sync();
      copyTimes.push_back(run(copy, folder, "", file("copy.txt")).wallSeconds);
      if (pipelineThere) {
        ::sync();
        pipelineTimes.push_back(run(pipeline, folder, "").wallSeconds);
      }
    }
    const std::int64_t printed = fileSize(file("job512.prn"));
    if (printed < size) fail("the 512-page job printed only " + std::to_string(printed) + " bytes");
    const double jobTime = median(jobTimes);
    const double copyTime = median(copyTimes);

    std::printf("b. whole 512-page job, %s of text into a file (folix %s /A /X /P), median of %d\n",
                megabytes(size).c_str(), name.c_str(), runs);
    const std::string catLabel = "cat " + name + " > file";
    const std::string jobLabel = "folix job (" + megabytes(printed) + " printed)";
    std::printf("   %-33s %8.4f s\n", catLabel.c_str(), copyTime);
    std::printf("   %-33s %8.4f s   %.2f times cat\n", jobLabel.c_str(), jobTime, jobTime / copyTime);
    if (pipelineThere) {
      const double pipelineTime = median(pipelineTimes);
      std::printf("   %-33s %8.4f s   %.1f times the folix job (%s of PostScript)\n", "enscript | psbook | psnup -2",
                  pipelineTime, pipelineTime / jobTime, megabytes(fileSize(file("pipeline.ps"))).c_str());
    } else {
      std::printf("   enscript | psbook | psnup -2     not measured: enscript or psutils not installed\n");
    }

#ifdef FOLIX_PREVIEW_BINARY
    // The same booklet drawn by folix-preview: a PDF, and PNGs at 150 dpi.
    const std::string preview = FOLIX_PREVIEW_BINARY;
    const ChildResult pdf = fastestOf(3, {preview, "job512.prn"}, folder, "");
    const std::int64_t pdfSize = fileSize(file("job512.pdf"));
    if (pdfSize <= 0) fail("folix-preview wrote no PDF of the 512-page job");
    const ChildResult png = fastestOf(1, {preview, "--png", "sides", "job512.prn"}, folder, "");
    const std::string pdfLabel = "folix-preview, PDF (" + megabytes(pdfSize) + ")";
    std::printf("   %-33s%8.3f s  max RSS %6ld KiB (256 sides, fastest of 3)\n", pdfLabel.c_str(), pdf.wallSeconds,
                pdf.maxResidentKb);
    std::printf("   %-33s%8.3f s  max RSS %6ld KiB (one run)\n", "folix-preview, PNGs at 150 dpi", png.wallSeconds,
                png.maxResidentKb);
    removeFile(file("job512.pdf"));
    std::error_code kept;
    std::filesystem::remove_all(file("sides"), kept);
#endif

    // The calls of one job, as the kernel saw them: writes to the output file
    // and reads of the text (the analysis and the printing together).
    const std::string strace = installed("strace");
    if (strace.empty()) {
      std::printf("   system calls                     not counted: strace not installed\n\n");
    } else {
      struct Mode {
        const char* label;
        std::vector<std::string> args;
        const char* answers;
        int keyWaits;
      };
      const Mode modes[] = {
          {"/A /X /P (one pass)", job, "job512.prn\n", 0},
          {"/A /P (two passes)", {folix, name, "/A", "/P"}, "job512.prn\n\n", 1},
      };
      std::printf("   system calls of one job (strace):\n");
      for (const Mode& mode : modes) {
        std::vector<std::string> traced = {strace,
                                           "-o",
                                           "calls.txt",
                                           "-s",
                                           "0",
                                           "-e",
                                           "trace=open,openat,close,dup,dup2,dup3,read,pread64,readv,preadv,"
                                           "preadv2,write,pwrite64,writev,pwritev,pwritev2"};
        traced.insert(traced.end(), mode.args.begin(), mode.args.end());
        run(traced, folder, mode.answers);
        const CallCounts calls = countCalls(file("calls.txt"), "job512.prn", name);
        const std::int64_t out = fileSize(file("job512.prn"));
        const std::int64_t bound = out / (64 * 1024) + mode.keyWaits + 2;
        std::printf(
            "   %-20s %5ld writes of %s to the output (bytes / 64 KiB + key waits + 2 = %lld),\n"
            "   %-20s %5ld reads of the text, %ld other writes (the screen)\n",
            mode.label, calls.outputWrites, megabytes(out).c_str(), static_cast<long long>(bound), "", calls.inputReads,
            calls.otherWrites);
        removeFile(file("calls.txt"));
      }
      std::printf("\n");
    }
    removeFile(file(name));
    removeFile(file("job512.prn"));
    removeFile(file("copy.txt"));
    removeFile(file("pipeline.ps"));
  }

  // c. A text without a line feed is one page, however long.
  {
    std::printf("c. peak resident memory of a job whose one page is large (folix page.txt /A /X)\n");
    long smallKb = 0;
    for (const std::int64_t size : {20 * megabyte / scale, 200 * megabyte / scale}) {
      writeRepeated(file("page.txt"), std::string(1000, 'c'), size);
      const ChildResult job = run({folix, "page.txt", "/A", "/X"}, folder, "page.prn\n");
      const std::int64_t printed = fileSize(file("page.prn"));
      if (printed < size) fail("the one-page job printed only " + std::to_string(printed) + " bytes");
      std::printf("   one page of %9s   max RSS %6ld KiB   %7.3f s\n", megabytes(size).c_str(), job.maxResidentKb,
                  job.wallSeconds);
      if (smallKb == 0) {
        smallKb = job.maxResidentKb;
      } else {
        std::printf("   ratio of the peaks %.2f for 10 times the page\n\n",
                    static_cast<double>(job.maxResidentKb) / static_cast<double>(smallKb));
      }
      removeFile(file("page.txt"));
      removeFile(file("page.prn"));
    }
  }

  // d. The wait at the reinsert prompt must not keep a processor busy.
  {
    writeRepeated(file("prompt.txt"), "a line of the prompt test\r\n", 27 * 10);
    std::printf(
        "d. processor time at the reinsert prompt (folix prompt.txt /A, waiting 2 s, then Escape);\n"
        "   the wait is measured from /proc in steps of %.3f s\n",
        1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    for (const bool fromPipe : {false, true}) {
      const PromptWait wait = waitAtPrompt(folix, folder, fromPipe, 2.0);
      std::printf("   keys from %-22s waited %.2f s: %.3f s CPU while waiting (%.1f %%), %.3f s for the run\n",
                  fromPipe ? "a pipe held open" : "the terminal (pty)", wait.waitedSeconds, wait.waitCpuSeconds,
                  100.0 * wait.waitCpuSeconds / wait.waitedSeconds, wait.totalCpuSeconds);
    }
    removeFile(file("prompt.txt"));
    removeFile(file("prompt.prn"));
  }

  // e. The start of a job: a count of one line costs little else, so its
  //    time is what every job pays before its text. With --against, that
  //    build runs in turns with this one, so that both meet the same load.
  {
    writeRepeated(file("start.txt"), "one line\r\n", 10);
    const int runs = quick ? 41 : 201;
    std::vector<std::string> builds = {folix};
    if (!against.empty()) builds.push_back(against);
    struct StartTimes {
      std::vector<double> redirected, onXterm, onVt100;
    };
    std::vector<StartTimes> times(builds.size());
    for (int i = 0; i < runs; ++i) {
      for (std::size_t b = 0; b < builds.size(); ++b) {
        times[b].redirected.push_back(run({builds[b], "start.txt", "/C"}, folder, "").wallSeconds);
        times[b].onXterm.push_back(countOnTerminal(builds[b], folder, "xterm-256color").wallSeconds);
        times[b].onVt100.push_back(countOnTerminal(builds[b], folder, "vt100").wallSeconds);
      }
    }
    std::printf("e. the start of a job (folix start.txt /C, one line), median of %d runs in turns\n", runs);
    for (std::size_t b = 0; b < builds.size(); ++b) {
      std::printf("   %s\n", b == 0 ? "this build" : builds[b].c_str());
      std::printf("     output to /dev/null                  %.5f s\n", median(times[b].redirected));
      std::printf("     on a terminal, TERM=xterm-256color   %.5f s\n", median(times[b].onXterm));
      std::printf("     on a terminal, TERM=vt100            %.5f s\n", median(times[b].onVt100));
    }
    removeFile(file("start.txt"));
  }

  // f. Folded in sections a booklet has no page limit: its memory grows
  //    with the page table only, some bytes a page.
  {
    std::printf("\nf. peak resident memory of a job of many short pages in sections (folix pages.txt /A /X /B8)\n");
    long smallKb = 0;
    for (const std::int64_t pages : {2000 / scale, 200000 / scale}) {
      std::string text;
      for (std::int64_t k = 1; k <= pages; ++k) text += "page " + std::to_string(k) + "\r\n\f";
      writeRepeated(file("pages.txt"), text, static_cast<std::int64_t>(text.size()));
      const ChildResult job = run({folix, "pages.txt", "/A", "/X", "/B8"}, folder, "pages.prn\n");
      std::printf("   %7lld pages   max RSS %7ld KiB   %7.3f s\n", static_cast<long long>(pages), job.maxResidentKb,
                  job.wallSeconds);
      if (smallKb == 0) {
        smallKb = job.maxResidentKb;
      } else {
        std::printf(
            "   %.0f bytes a page more for 100 times the pages\n\n",
            static_cast<double>(job.maxResidentKb - smallKb) * 1024.0 / static_cast<double>(pages - 2000 / scale));
      }
      removeFile(file("pages.txt"));
      removeFile(file("pages.prn"));
    }
  }

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
