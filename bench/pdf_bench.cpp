// Speed, size and memory of the folix binary writing a booklet as PDF, each
// beside a baseline:
//   a. a 512-page text to a PDF booklet (folix TEXT /A /X /P, answered
//      with a name ending in .pdf) against enscript -p - | psbook | psnup -2
//      | ps2pdf on the same text, run in turns, median of 5: the time, the
//      size of the file and the peak resident memory of each;
//   b. the start of a small job: PCL, which never loads the PDF plugin,
//      against PDF, which loads it and its fonts; median of 21.
//
// Usage: pdf_bench [--quick] [--folix BINARY] [folder]
// The files are made in a fresh folder inside folder (default $TMPDIR or
// /tmp, about 10 MB) and removed at the end; --quick prints 64 pages
// instead of 512.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "pdf_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Run {
  double seconds = 0;
  double processorSeconds = 0;  // user and system, the process and those it waited for
  long maxResidentKb = 0;
};

// Runs args in folder, stdin fed with input, stdout and stderr to
// /dev/null; fails the benchmark on anything but exit code 0 or after
// limitSeconds.
Run run(std::vector<std::string> args, const std::string& folder, const std::string& input, double limitSeconds = 300) {
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) fail("pipe failed");
  const auto started = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(feed[0], STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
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
  const auto deadline = started + std::chrono::duration<double>(limitSeconds);
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      fail(args[0] + " took more than " + std::to_string(static_cast<int>(limitSeconds)) + " s and was killed");
    }
    ::usleep(200);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " did not end with exit code 0");
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return Run{std::chrono::duration<double>(Clock::now() - started).count(),
             seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::int64_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::string installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Pages of 66 lines of words up to 80 characters, the same on every run:
// a log's vocabulary in an order from a fixed linear congruential sequence.
std::string bookletText(int pages) {
  static const char* const kWords[] = {"the",   "harbour", "log",   "of",      "ships", "and",    "tides", "north",
                                       "wind",  "at",      "dawn",  "cargo",   "onto",  "quay",   "seven", "while",
                                       "gulls", "circled", "over",  "pier",    "wrote", "each",   "entry", "with",
                                       "care",  "12:40",   "depth", "fathoms", "Marie", "sailed", "west",  "(ballast)"};
  std::uint64_t state = 20261225;
  std::string text;
  for (int i = 0; i < pages * 66; ++i) {
    std::string line;
    for (;;) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const std::string word = kWords[(state >> 33) % std::size(kWords)];
      if (line.size() + word.size() + 1 > 80) break;
      if (!line.empty()) line += ' ';
      line += word;
    }
    text += line + "\n";
  }
  return text;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) fail("cannot write " + path);
}

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::string base;
  std::string folix = FOLIX_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      quick = true;
    } else if (arg == "--folix" && i + 1 < argc) {
      folix = std::filesystem::absolute(argv[++i]).string();
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "usage: %s [--quick] [--folix BINARY] [folder]\n", argv[0]);
      return 2;
    } else {
      base = arg;
    }
  }
  if (base.empty()) base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/pdf-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder in " + base);
  const std::string folder = pattern;
  const auto file = [&](const std::string& name) { return folder + "/" + name; };
  // Both sides print on the same paper.
  ::setenv("PAPERSIZE", "letter", 1);

  const int pages = quick ? 64 : 512;
  const std::string text = bookletText(pages);
  write(file("booklet.txt"), text);
  std::printf("pdf_bench  %s\n", folix.c_str());
  std::printf("a %d-page text (%s), %ld processors, folder %s\n\n", pages,
              megabytes(static_cast<std::int64_t>(text.size())).c_str(), ::sysconf(_SC_NPROCESSORS_ONLN),
              folder.c_str());

  // a. The booklet as a PDF, in turns with the pipeline, so that a machine
  //    that speeds up or slows down meets both alike.
  {
    const std::vector<std::string> job = {folix, "booklet.txt", "/A", "/X", "/P"};
    const bool pipelineThere = !installed("enscript").empty() && !installed("psbook").empty() &&
                               !installed("psnup").empty() && !installed("ps2pdf").empty();
    const std::vector<std::string> pipeline = {
        "/bin/sh", "-c", "enscript -q -p - booklet.txt | psbook -q | psnup -q -2 | ps2pdf - pipeline.pdf"};
    constexpr int kRuns = 5;
    std::vector<double> jobTimes, pipelineTimes, jobProcessor, pipelineProcessor;
    long jobPeak = 0, pipelinePeak = 0;
    run(job, folder, "booklet.pdf\n");  // the binary, its plugin, fonts and text into the caches
    for (int i = 0; i < kRuns; ++i) {
      const Run pdf = run(job, folder, "booklet.pdf\n");
      jobTimes.push_back(pdf.seconds);
      jobProcessor.push_back(pdf.processorSeconds);
      jobPeak = std::max(jobPeak, pdf.maxResidentKb);
      if (pipelineThere) {
        const Run other = run(pipeline, folder, "");
        pipelineTimes.push_back(other.seconds);
        pipelineProcessor.push_back(other.processorSeconds);
        pipelinePeak = std::max(pipelinePeak, other.maxResidentKb);
      }
    }
    const double jobTime = median(jobTimes);
    const std::int64_t jobSize = fileSize(file("booklet.pdf"));
    std::printf("a. the booklet as a PDF, median of %d, in turns\n", kRuns);
    std::printf("   %-38s %8.3f s  %9s  peak RSS %6ld KiB  processor %.3f s\n", "folix booklet.txt /A /X /P (.pdf)",
                jobTime, megabytes(jobSize).c_str(), jobPeak, median(jobProcessor));
    if (pipelineThere) {
      const double pipelineTime = median(pipelineTimes);
      const std::int64_t pipelineSize = fileSize(file("pipeline.pdf"));
      std::printf("   %-38s %8.3f s  %9s  peak RSS %6ld KiB  processor %.3f s (the peak of its largest process)\n",
                  "enscript | psbook | psnup -2 | ps2pdf", pipelineTime, megabytes(pipelineSize).c_str(), pipelinePeak,
                  median(pipelineProcessor));
      std::printf(
          "   folix is %.1f times faster, with %.2f times the pipeline's processor time (its threads draw the\n"
          "   sides on the processors the machine has free); its file is %.2f times the pipeline's\n\n",
          pipelineTime / jobTime, median(jobProcessor) / median(pipelineProcessor),
          static_cast<double>(jobSize) / static_cast<double>(pipelineSize));
    } else {
      std::printf("   the pipeline is not measured: enscript, psutils or ps2pdf (ghostscript) is not installed\n\n");
    }
  }

  // b. A small job's start: the PCL job maps no cairo, no Pango.
  {
    write(file("small.txt"), bookletText(2));
    constexpr int kRuns = 21;
    std::vector<double> pcl, pdf;
    for (int i = 0; i < kRuns; ++i) {
      pcl.push_back(run({folix, "small.txt", "/A", "/X"}, folder, "small.prn\n").seconds);
      pdf.push_back(run({folix, "small.txt", "/A", "/X"}, folder, "small.pdf\n").seconds);
    }
    std::printf("b. a 2-page job, median of %d, in turns\n", kRuns);
    std::printf("   %-38s %8.4f s\n", "PCL (small.prn)", median(pcl));
    std::printf("   %-38s %8.4f s\n", "PDF (small.pdf), the plugin loaded", median(pdf));
  }

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
