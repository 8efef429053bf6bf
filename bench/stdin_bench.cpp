// Figures of a text that comes on standard input: how much longer its sheet
// count (/C) takes than that of the same text named as a file, and the
// peak memory of a run, which must not grow with the text (the text goes
// into a temporary file as it comes).
//
//   stdin_bench [--quick] [folder]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using folix::bench::fail;
using folix::bench::median;

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  long maxResidentKb = 0;
};

// folix with args in folder; standard input from the file input, or, with
// piped, from a pipe that this process fills from that file.
Run runFolix(const std::vector<std::string>& args, const std::string& folder, const std::string& input, bool piped) {
  int feed[2] = {-1, -1};
  if (piped && ::pipe2(feed, O_CLOEXEC) != 0) fail("pipe failed");
  const auto started = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    const int in = piped ? feed[0] : ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    std::string binary = FOLIX_BINARY;
    argv.push_back(binary.data());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  if (piped) {
    ::close(feed[0]);
    std::ifstream text(input, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    while (text.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || text.gcount() > 0) {
      const char* at = chunk.data();
      std::size_t left = static_cast<std::size_t>(text.gcount());
      while (left > 0) {
        const ssize_t n = ::write(feed[1], at, left);
        if (n <= 0) fail("cannot feed folix");
        at += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    ::close(feed[1]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("folix did not end with exit status 0");
  return {std::chrono::duration<double>(Clock::now() - started).count(), usage.ru_maxrss};
}

// size bytes of CR LF lines of 78 characters, a form feed every 60 lines.
void writeText(const std::string& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string line = std::string(78, 'x') + "\r\n";
  std::int64_t written = 0;
  for (int row = 1; written < size; ++row) {
    out << line;
    written += static_cast<std::int64_t>(line.size());
    if (row % 60 == 0) out << '\f', ++written;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const folix::bench::BenchArguments arguments = folix::bench::benchArguments(argc, argv);
  const bool quick = arguments.quick;
  const std::string folder = folix::bench::makeWorkFolder(arguments.base, "folix-stdin-bench");
  const std::int64_t megabyte = 1 << 20;
  // Within the 512 pages that a booklet holds, so that both runs analyse
  // the whole text.
  const std::int64_t counted = (quick ? 1 : 2) * megabyte;
  const std::int64_t small = (quick ? 2 : 20) * megabyte;
  const std::int64_t large = 10 * small;
  const std::string text = folder + "/text.txt";
  std::printf("stdin_bench  %s\nfolder       %s\n\n", FOLIX_BINARY, folder.c_str());

  writeText(text, counted);
  std::vector<double> named, piped;
  for (int i = 0; i < 11; ++i) {
    named.push_back(runFolix({"text.txt", "/C"}, folder, text, false).seconds);
    piped.push_back(runFolix({"-", "/C"}, folder, text, true).seconds);
  }
  std::printf("a. sheet count (/C) of %lld MB of text, median of 11\n", static_cast<long long>(counted / megabyte));
  std::printf("   folix text.txt /C              %8.4f s\n", median(named));
  std::printf("   folix - /C, the text piped in  %8.4f s   %.2f times the file\n\n", median(piped),
              median(piped) / median(named));

  std::printf("b. peak resident memory of folix - /C, the text piped in\n");
  writeText(text, small);
  const Run smallRun = runFolix({"-", "/C"}, folder, text, true);
  writeText(text, large);
  const Run largeRun = runFolix({"-", "/C"}, folder, text, true);
  std::printf("   %5lld MB of text   max RSS %6ld KiB   %7.3f s\n", static_cast<long long>(small / megabyte),
              smallRun.maxResidentKb, smallRun.seconds);
  std::printf("   %5lld MB of text   max RSS %6ld KiB   %7.3f s\n", static_cast<long long>(large / megabyte),
              largeRun.maxResidentKb, largeRun.seconds);
  std::printf("   ratio of the peaks %.2f for 10 times the text\n",
              static_cast<double>(largeRun.maxResidentKb) / static_cast<double>(smallRun.maxResidentKb));
  std::filesystem::remove_all(folder);
  return 0;
}
