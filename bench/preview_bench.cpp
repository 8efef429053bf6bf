// Speed and memory of folix-preview, beside GhostPCL where it is installed:
//   a. the largest booklet Folix prints (512 pages, 256 sides, /X /P), drawn
//      into a PDF and into PNGs at 150 dpi (gray, colour, one thread), and
//      by GhostPCL's gpcl6 (pnggray at 150 dpi, pdfwrite) when it is on the
//      PATH;
//   b. hostile streams: the time and memory each takes to its refusal;
//   c. a booklet of 1 GB that Folix prints from 512 pages of overprinted
//      text, drawn into a PDF and into PNGs: the peak memory stays that of a
//      few sides.
//
// Usage: preview_bench [--quick] [folder]
// The files are made in a fresh folder inside folder (default $TMPDIR or
// /tmp) and removed at the end. --quick makes the booklet of c 10 times
// smaller. Figures are printed, never checked.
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using folix::bench::fail;
using folix::bench::fileSize;
using folix::bench::installed;
using folix::bench::writeFile;

using Clock = std::chrono::steady_clock;

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

using ChildResult = folix::bench::ChildRun;

ChildResult run(std::vector<std::string> args, const std::string& folder, const std::string& input = "") {
  return folix::bench::runMeasured(std::move(args), folder, input);
}

// The fastest of count runs, each after clean, which must end with exitCode.
ChildResult fastestOf(int count, const std::vector<std::string>& args, const std::string& folder, int exitCode,
                      const std::string& clean = "") {
  std::optional<ChildResult> best;
  for (int i = 0; i < count; ++i) {
    if (!clean.empty()) std::filesystem::remove_all(folder + "/" + clean);
    ChildResult r = run(args, folder);
    if (r.exitCode != exitCode) fail(args[0] + " ended with " + std::to_string(r.exitCode));
    if (!best || r.wallSeconds < best->wallSeconds) best = r;
  }
  return *best;
}

void line(const std::string& label, const ChildResult& r, const std::string& extra = "") {
  std::printf("   %-46s %7.3f s wall %7.3f s CPU  max RSS %8ld KiB  %s\n", label.c_str(), r.wallSeconds, r.cpuSeconds,
              r.maxResidentKb, extra.c_str());
}

std::string define(int id, const std::string& body) {
  return "\x1B&f" + std::to_string(id) + "Y\x1B&f0X" + body + "\x1B&f" + std::to_string(id) + "y1X";
}

}  // namespace

int main(int argc, char** argv) {
  const folix::bench::BenchArguments arguments = folix::bench::benchArguments(argc, argv);
  const bool quick = arguments.quick;
  const std::string folder = folix::bench::makeWorkFolder(arguments.base, "preview-bench");
  const std::string folix = FOLIX_BINARY;
  const std::string preview = FOLIX_PREVIEW_BINARY;
  const std::string gpcl6 = installed("gpcl6");

  std::printf("preview_bench  %s\n", preview.c_str());
  std::printf("machine        %ld processors (nproc %u)\n", ::sysconf(_SC_NPROCESSORS_ONLN),
              std::thread::hardware_concurrency());
  std::printf("folder         %s\n\n", folder.c_str());

  // a. 512 pages of 66 lines of 78 characters: the most a booklet prints.
  {
    {
      std::string text;
      for (int i = 0; i < 512 * 66; ++i) text += std::string(78, 'b') + "\r\n";
      writeFile(folder + "/job512.txt", text);
    }
    if (run({folix, "job512.txt", "/A", "/X", "/P"}, folder, "job512.prn\n").exitCode != 0) fail("folix failed");
    std::printf("a. the 256-side booklet of 512 pages (folix job512.txt /A /X /P, %s), fastest of 3\n",
                megabytes(fileSize(folder + "/job512.prn")).c_str());
    const ChildResult pdf = fastestOf(3, {preview, "job512.prn"}, folder, 0);
    line("folix-preview, PDF", pdf, megabytes(fileSize(folder + "/job512.pdf")));
    const ChildResult gray = fastestOf(3, {preview, "--png", "gray", "job512.prn"}, folder, 0, "gray");
    line("folix-preview, PNGs at 150 dpi, gray", gray, megabytes(fileSize(folder + "/gray")));
    const ChildResult color = fastestOf(3, {preview, "--color", "--png", "color", "job512.prn"}, folder, 0, "color");
    line("folix-preview, PNGs at 150 dpi, RGB", color, megabytes(fileSize(folder + "/color")));
    const ChildResult one = fastestOf(3, {preview, "--threads", "1", "--png", "one", "job512.prn"}, folder, 0, "one");
    line("folix-preview, PNGs, gray, one thread", one);
    if (gpcl6.empty()) {
      std::printf("   %-46s not measured: gpcl6 is not on the PATH\n", "GhostPCL");
    } else {
      std::filesystem::create_directory(folder + "/gs");
      const ChildResult gsGray = fastestOf(
          3,
          {gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=pnggray", "-r150", "-sOutputFile=gs/side-%03d.png", "job512.prn"},
          folder, 0);
      line("gpcl6 -sDEVICE=pnggray -r150", gsGray, megabytes(fileSize(folder + "/gs")));
      const ChildResult gsPdf = fastestOf(
          3, {gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=gs.pdf", "job512.prn"}, folder, 0);
      line("gpcl6 -sDEVICE=pdfwrite", gsPdf, megabytes(fileSize(folder + "/gs.pdf")));
      std::printf("   PNGs in %.2f of GhostPCL's time, the PDF in %.2f\n", gray.wallSeconds / gsGray.wallSeconds,
                  pdf.wallSeconds / gsPdf.wallSeconds);
    }
    std::printf("\n");
    for (const char* name : {"job512.txt", "job512.prn", "job512.pdf", "gray", "color", "one", "gs", "gs.pdf"}) {
      std::filesystem::remove_all(folder + "/" + name);
    }
  }

  // b. Streams made to take a reader hours or gigabytes: each must end at
  //    once (with its refusal, exit status 1, where it is one). Each file is
  //    written before any run, so that no child starts with the benchmark's
  //    own copy of it in its memory.
  {
    const std::string setUp = "\033E\x1B&l1o5.45C\x1B(s0p16.66H\x1B&l0L\x1B&l2E";
    const struct {
      const char* what;
      const char* file;
      int exitCode;
    } cases[] = {
        {"a doubling chain of 40 macros", "chain.prn", 1},
        {"a thousand runs of a thousand runs", "square.prn", 1},
        {"1 MB of form feeds", "feeds.prn", 1},
        {"10 M chained parameters", "parameters.prn", 0},
        {"ESC &l and 50 M digits", "digits.prn", 1},
        {"a margin pair a glyph, 1 MB", "margins.prn", 0},
    };
    {
      std::string chain = setUp + define(0, "ab");
      for (int i = 1; i < 40; ++i) {
        const std::string call = "\x1B&f" + std::to_string(i - 1) + "y3X";
        chain += define(i, call + call);
      }
      writeFile(folder + "/chain.prn", chain + "\x1B&f39y3X");
      std::string runs;
      for (int i = 0; i < 999; ++i) runs += "2x";
      writeFile(folder + "/square.prn", setUp + define(0, std::string(2000, 'B')) +
                                            define(1, "\x1B&f0y" + runs + "2X") + "\x1B&f1y" + runs + "2X");
      writeFile(folder + "/feeds.prn", std::string(1000000, '\f'));
      std::string parameters = "\x1B&a";
      for (int i = 0; i < 10000000; ++i) parameters += "0c";
      writeFile(folder + "/parameters.prn", parameters + "0C");
    }
    writeFile(folder + "/digits.prn", "\x1B&l" + std::string(50000000, '1') + "E");
    {
      std::string margins = setUp;
      for (int i = 0; margins.size() < 1000000; ++i) {
        margins += "\x1B&a" + std::to_string(i % 90) + "l" + std::to_string(100 + (i / 90) % 70) + "Mx";
      }
      writeFile(folder + "/margins.prn", margins + "\f");
    }
    std::printf("b. hostile streams, to their end (exit status), fastest of 3\n");
    for (const auto& c : cases) {
      const ChildResult r = fastestOf(3, {preview, c.file}, folder, c.exitCode);
      line(std::string(c.what) + " (" + megabytes(fileSize(folder + "/" + c.file)) + ")", r,
           "exit " + std::to_string(r.exitCode));
      std::filesystem::remove(folder + "/" + c.file);
    }
    for (const char* name : {"parameters.pdf", "margins.pdf"}) std::filesystem::remove(folder + "/" + name);
    std::printf("\n");
  }

  // c. 512 pages, each one line of A and backspace over and over: a booklet
  //    of 1 GB (100 MB with --quick) whose sides hold one glyph a cell.
  {
    const std::size_t strikes = quick ? 100000 : 1000000;
    {
      std::string page;
      for (std::size_t i = 0; i < strikes; ++i) page += "A\b";
      page += "\r\n";
      std::ofstream out(folder + "/over.txt", std::ios::binary | std::ios::trunc);
      for (int k = 0; k < 512; ++k) {
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        if (k < 511) out.put('\f');
      }
      if (!out) fail("cannot write over.txt");
    }
    if (run({folix, "over.txt", "/A", "/X"}, folder, "over.prn\n").exitCode != 0) fail("folix failed");
    std::filesystem::remove(folder + "/over.txt");
    std::printf("c. a booklet of 512 overprinted pages (folix over.txt /A /X, %s), one run each\n",
                megabytes(fileSize(folder + "/over.prn")).c_str());
    const ChildResult pdf = fastestOf(1, {preview, "over.prn"}, folder, 0);
    line("folix-preview, PDF", pdf, megabytes(fileSize(folder + "/over.pdf")));
    const ChildResult png = fastestOf(1, {preview, "--png", "over", "over.prn"}, folder, 0);
    line("folix-preview, PNGs at 150 dpi, gray", png, megabytes(fileSize(folder + "/over")));
  }

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
