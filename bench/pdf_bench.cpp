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

#include "bench_support.h"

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

using folix::bench::fail;
using folix::bench::fileSize;
using folix::bench::installed;
using folix::bench::median;
using folix::bench::writeFile;

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double processorSeconds = 0;  // user and system, the process and those it waited for
  long maxResidentKb = 0;
};

// Runs args in folder, stdin fed with input; fails the benchmark on
// anything but exit code 0 or after limitSeconds.
Run run(std::vector<std::string> args, const std::string& folder, const std::string& input,
        unsigned limitSeconds = 300) {
  const std::string program = args[0];
  const folix::bench::ChildRun child = folix::bench::runMeasured(std::move(args), folder, input, limitSeconds);
  if (child.exitCode != 0) fail(program + " did not end with exit code 0");
  return Run{child.wallSeconds, child.cpuSeconds, child.maxResidentKb};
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

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const folix::bench::BenchArguments arguments = folix::bench::benchArguments(argc, argv, {{"--folix", FOLIX_BINARY}});
  const bool quick = arguments.quick;
  const std::string folix = arguments.binary("--folix");
  const std::string folder = folix::bench::makeWorkFolder(arguments.base, "pdf-bench");
  const auto file = [&](const std::string& name) { return folder + "/" + name; };
  // Both sides print on the same paper.
  ::setenv("PAPERSIZE", "letter", 1);

  const int pages = quick ? 64 : 512;
  const std::string text = bookletText(pages);
  writeFile(file("booklet.txt"), text);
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
    writeFile(file("small.txt"), bookletText(2));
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
