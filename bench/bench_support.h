// What every benchmark here needs beside its own measurements: failing
// loudly, the median of repeated runs, file sizes, finding a tool on the
// PATH, writing its inputs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace folix::bench {

// A benchmark that cannot measure what it says says so and stops: a figure
// from a run that failed would be worse than none.
[[noreturn]] inline void fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::exit(1);
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The bytes of a file, or of every file in a folder (a folder of PNG
// pages); -1 when there is nothing at path.
inline std::int64_t fileSize(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    std::int64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      total += static_cast<std::int64_t>(entry.file_size());
    }
    return total;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// The path of program as the shell would find it on the PATH, or "".
inline std::string installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
}

// What every benchmark takes on its command line: --quick for a shorter
// run, the folder to work in, and binaries of its own options ("--folix"
// and its default), each an absolute path once read. Anything else is
// answered with the usage and exit code 2.
struct BenchArguments {
  bool quick = false;
  std::string base;  // "": the system's temporary folder
  std::vector<std::pair<std::string, std::string>> binaries;

  const std::string& binary(const std::string& option) const {
    for (const auto& [name, path] : binaries) {
      if (name == option) return path;
    }
    fail("no option " + option);
  }
};

inline BenchArguments benchArguments(int argc, char** argv,
                                     std::vector<std::pair<std::string, std::string>> binaries = {}) {
  BenchArguments arguments;
  arguments.binaries = std::move(binaries);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool taken = arg == "--quick";
    if (taken) arguments.quick = true;
    for (auto& [name, path] : arguments.binaries) {
      if (arg == name && i + 1 < argc) {
        path = std::filesystem::absolute(argv[++i]).string();
        taken = true;
      }
    }
    if (taken) continue;
    if (!arg.empty() && arg[0] == '-') {
      std::string usage = std::string("usage: ") + argv[0] + " [--quick]";
      for (const auto& binary : arguments.binaries) usage += " [" + binary.first + " BINARY]";
      std::fprintf(stderr, "%s [folder]\n", usage.c_str());
      std::exit(2);
    }
    arguments.base = arg;
  }
  return arguments;
}

// A folder of its own under base (the system's temporary folder when base
// is empty), named prefix-XXXXXX.
inline std::string makeWorkFolder(std::string base, const std::string& prefix) {
  if (base.empty()) base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder in " + base);
  return pattern;
}

struct ChildRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user and system, the process and those it waited for
  long maxResidentKb = 0;
  int exitCode = -1;
};

// Runs args[0] (a path) in folder, stdin fed with input, stdout and stderr
// to /dev/null. A child still running after limitSeconds is ended by its
// own alarm, and a child ended by a signal fails the benchmark: its
// figures would mean nothing.
inline ChildRun runMeasured(std::vector<std::string> args, const std::string& folder, const std::string& input = "",
                            unsigned limitSeconds = 900) {
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) fail("pipe failed");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    const int out = ::open("/dev/null", O_WRONLY);
    if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(feed[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::alarm(limitSeconds);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(feed[0]);
  if (!input.empty() && ::write(feed[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    fail("cannot feed " + args[0]);
  }
  ::close(feed[1]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  if (WIFSIGNALED(status)) fail(args[0] + " was ended by signal " + std::to_string(WTERMSIG(status)));
  ChildRun result;
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.maxResidentKb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace folix::bench
