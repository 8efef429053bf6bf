// Speed and memory of the cell drawing module on the largest booklet: 512
// pages of 66 rows of up to 80 characters, 256 sides of two halves each.
//   a. the booklet as one PDF, by PdfDocument on one thread and by
//      writePdfBook on up to 8, beside enscript | psbook | psnup -2 | ps2pdf
//      on the same text, where those tools are on the PATH;
//   b. the sides as 8-bit gray PNGs at 150 dpi, on one thread and on one
//      thread a processor.
// Each measure runs in a child process of its own, so that its peak
// resident memory is its own.
//
// Usage: render_bench [--quick] [folder]
// The files are made in a fresh folder inside folder (default $TMPDIR or
// /tmp, about 40 MB at most) and removed at the end; --quick draws a
// booklet of 64 pages instead of 512.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/cell_drawing.h"

namespace {

using folix::bench::fail;
using folix::bench::fileSize;
using folix::bench::installed;
using folix::bench::median;

using Clock = std::chrono::steady_clock;
using folix::render::CellText;
using folix::render::Page;
using folix::render::Status;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string megabytes(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// --- The text -------------------------------------------------------------

constexpr int kRows = 66;
constexpr std::size_t kWidth = 80;

// Lines of words up to 80 characters, the same on every run: a log's
// vocabulary, in an order from a fixed linear congruential sequence.
std::vector<std::string> bookletLines(int pages) {
  static const char* const kWords[] = {"the",    "harbour", "log",    "of",    "ships",   "and",    "tides",
                                       "north",  "wind",    "at",     "dawn",  "cargo",   "loaded", "onto",
                                       "quay",   "seven",   "while",  "gulls", "circled", "over",   "pier",
                                       "master", "wrote",   "each",   "entry", "with",    "care",   "12:40",
                                       "depth",  "fathoms", "barque", "Marie", "sailed",  "west",   "(ballast)"};
  std::uint64_t state = 20260101;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(pages) * kRows);
  for (int i = 0; i < pages * kRows; ++i) {
    std::string line;
    for (;;) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      const std::string word = kWords[(state >> 33) % std::size(kWords)];
      if (line.size() + word.size() + 1 > kWidth) break;
      if (!line.empty()) line += ' ';
      line += word;
    }
    lines.push_back(line);
  }
  return lines;
}

// --- The booklet's sides --------------------------------------------------

// A booklet's geometry on letter, in points.
constexpr double kCell = 72 / 16.66;
constexpr double kLine = 72 * 5.45 / 48;
constexpr double kLeftHalf = 72 * 0.19;
constexpr double kRightHalf = kLeftHalf + 95 * kCell;
constexpr double kFirstBaseline = 72 * 0.31;

// The pages (1-based) on the left and right half of each side, in the
// order a duplex printer takes them.
std::vector<std::pair<int, int>> bookletSides(int pages) {
  std::vector<std::pair<int, int>> sides;
  for (int j = 1; j <= pages / 2; ++j) {
    sides.push_back(j % 2 == 1 ? std::pair(pages + 1 - j, j) : std::pair(j, pages + 1 - j));
  }
  return sides;
}

void addHalf(Page& side, const std::vector<std::string>& lines, int page, double left) {
  for (int row = 0; row < kRows; ++row) {
    const std::string& line = lines[static_cast<std::size_t>((page - 1) * kRows + row)];
    for (std::size_t column = 0; column < line.size(); ++column) {
      side.cells.push_back(CellText{left + static_cast<double>(column) * kCell, kFirstBaseline + row * kLine, kCell, 1,
                                    std::string(1, line[column])});
    }
  }
}

// Side number side (0-based), built as the PDF writer would: its cells
// filled again for each side, so that memory does not grow with the booklet.
void buildSide(Page& page, const std::vector<std::string>& lines, const std::pair<int, int>& halves) {
  page.cells.clear();
  page.marks.clear();
  addHalf(page, lines, halves.first, kLeftHalf);
  addHalf(page, lines, halves.second, kRightHalf);
}

// --- Child processes ------------------------------------------------------

struct Measured {
  double seconds = 0;      // as the child measured it
  std::int64_t cells = 0;  // cells drawn
  std::int64_t bytes = 0;  // of output
  long maxResidentKb = 0;  // of the child, from the kernel
};

// Runs work in a child process; work returns what it measured, or fails.
Measured inChild(const std::function<Measured()>& work) {
  int report[2];
  if (::pipe(report) != 0) fail("no pipe");
  const pid_t child = ::fork();
  if (child < 0) fail("cannot fork");
  if (child == 0) {
    ::close(report[0]);
    const Measured measured = work();
    const ssize_t written = ::write(report[1], &measured, sizeof measured);
    ::_exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
  }
  ::close(report[1]);
  Measured measured;
  const ssize_t got = ::read(report[0], &measured, sizeof measured);
  ::close(report[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (got != static_cast<ssize_t>(sizeof measured) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("a measuring child failed");
  }
  measured.maxResidentKb = usage.ru_maxrss;
  return measured;
}

std::unique_ptr<folix::render::FontSet> openFonts() {
  std::unique_ptr<folix::render::FontSet> fonts;
  const Status opened = folix::render::FontSet::open("DejaVu Sans Mono", &fonts);
  if (!opened.ok()) fail(opened.message());
  return fonts;
}

Measured drawPdf(const std::vector<std::string>& lines, int pages, const std::string& path) {
  const auto start = Clock::now();
  const std::unique_ptr<folix::render::FontSet> fonts = openFonts();
  std::unique_ptr<folix::render::PdfDocument> document;
  Status status = folix::render::PdfDocument::create(*fonts, path, {"render_bench", "render_bench"}, &document);
  if (!status.ok()) fail(status.message());
  Measured measured;
  Page page;
  for (const auto& halves : bookletSides(pages)) {
    buildSide(page, lines, halves);
    measured.cells += static_cast<std::int64_t>(page.cells.size());
    status = document->addPage(page);
    if (!status.ok()) fail(status.message());
  }
  status = document->finish();
  if (!status.ok()) fail(status.message());
  measured.seconds = secondsSince(start);
  measured.bytes = fileSize(path);
  return measured;
}

// The same booklet drawn by writePdfBook on threads threads.
Measured drawPdfBook(const std::vector<std::string>& lines, int pages, const std::string& path, unsigned threads) {
  const auto start = Clock::now();
  const std::unique_ptr<folix::render::FontSet> fonts = openFonts();
  const std::vector<std::pair<int, int>> sides = bookletSides(pages);
  std::atomic<std::int64_t> cells{0};
  const folix::render::PageMaker makeSide = [&](std::size_t side, Page* page) {
    buildSide(*page, lines, sides[side]);
    cells += static_cast<std::int64_t>(page->cells.size());
    return Status();
  };
  const Status written = folix::render::writePdfBook(
      *fonts, sides.size(), makeSide, folix::render::BookOptions{{"render_bench", "render_bench"}, threads}, path);
  if (!written.ok()) fail(written.message());
  return Measured{secondsSince(start), cells, fileSize(path), 0};
}

Measured drawPngs(const std::vector<std::string>& lines, int pages, const std::string& folder, unsigned threads) {
  const auto start = Clock::now();
  const std::unique_ptr<folix::render::FontSet> fonts = openFonts();
  const std::vector<std::pair<int, int>> sides = bookletSides(pages);
  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> cells{0}, bytes{0};
  std::atomic<bool> failed{false};
  const auto drawSome = [&] {
    Page page;
    for (std::size_t side = next++; side < sides.size(); side = next++) {
      buildSide(page, lines, sides[side]);
      char name[32];
      std::snprintf(name, sizeof name, "/side-%03zu.png", side + 1);
      const std::string path = folder + name;
      const Status written = folix::render::writePng(*fonts, page, folix::render::PngOptions{150, false}, path);
      if (!written.ok()) {
        std::fprintf(stderr, "render_bench: %s\n", written.message().c_str());
        failed = true;
      }
      cells += static_cast<std::int64_t>(page.cells.size());
      bytes += fileSize(path);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(drawSome);
  drawSome();
  for (std::thread& worker : workers) worker.join();
  if (failed) fail("a PNG was not written");
  return Measured{secondsSince(start), cells, bytes, 0};
}

Measured runPipeline(const std::string& folder, const std::string& text, const std::string& pdf) {
  const auto start = Clock::now();
  const std::string command =
      "cd '" + folder + "' && enscript -q -L 66 -p - '" + text + "' | psbook -q | psnup -q -2 | ps2pdf - '" + pdf + "'";
  if (std::system(command.c_str()) != 0) fail("the enscript pipeline failed");
  return Measured{secondsSince(start), 0, fileSize(pdf), 0};
}

}  // namespace

int main(int argc, char** argv) {
  const folix::bench::BenchArguments arguments = folix::bench::benchArguments(argc, argv);
  const bool quick = arguments.quick;
  const std::string folder = folix::bench::makeWorkFolder(arguments.base, "render-bench");
  const int pages = quick ? 64 : 512;
  const std::vector<std::string> lines = bookletLines(pages);
  const std::string text = folder + "/booklet.txt";
  {
    std::ofstream out(text, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
    if (!out) fail("cannot write " + text);
  }
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  std::printf("render_bench: a booklet of %d pages, %d sides (%s of text), %u processors\n", pages, pages / 2,
              megabytes(fileSize(text)).c_str(), processors);
  std::printf("folder %s\n\n", folder.c_str());

  // a. The PDF, in turns with the pipeline, median of 5: one thread
  //    writing as it goes, and the book on threads.
  constexpr int kRuns = 5;
  const unsigned bookThreads = std::min(processors, 8u);
  const bool pipelineThere = !installed("enscript").empty() && !installed("psbook").empty() &&
                             !installed("psnup").empty() && !installed("ps2pdf").empty();
  std::vector<double> pdfTimes, bookTimes, pipelineTimes;
  Measured pdf, book, pipeline;
  long pdfPeak = 0, bookPeak = 0;
  for (int run = 0; run < kRuns; ++run) {
    pdf = inChild([&] { return drawPdf(lines, pages, folder + "/booklet.pdf"); });
    pdfTimes.push_back(pdf.seconds);
    pdfPeak = std::max(pdfPeak, pdf.maxResidentKb);
    book = inChild([&] { return drawPdfBook(lines, pages, folder + "/book.pdf", bookThreads); });
    bookTimes.push_back(book.seconds);
    bookPeak = std::max(bookPeak, book.maxResidentKb);
    if (pipelineThere) {
      pipeline = runPipeline(folder, text, folder + "/pipeline.pdf");
      pipelineTimes.push_back(pipeline.seconds);
    }
  }
  const double pdfTime = median(pdfTimes);
  const double bookTime = median(bookTimes);
  std::printf("a. the booklet as one PDF (%lld cells), median of %d, in turns\n", static_cast<long long>(pdf.cells),
              kRuns);
  std::printf("   PdfDocument, 1 thread              %8.3f s  %10.0f cells/s  %s  peak RSS %ld KiB\n", pdfTime,
              static_cast<double>(pdf.cells) / pdfTime, megabytes(pdf.bytes).c_str(), pdfPeak);
  std::printf("   writePdfBook, %u threads            %8.3f s  %10.0f cells/s  %s  peak RSS %ld KiB\n", bookThreads,
              bookTime, static_cast<double>(book.cells) / bookTime, megabytes(book.bytes).c_str(), bookPeak);
  if (pipelineThere) {
    const double pipelineTime = median(pipelineTimes);
    std::printf("   enscript | psbook | psnup | ps2pdf %8.3f s  %s\n", pipelineTime, megabytes(pipeline.bytes).c_str());
    std::printf("   the pipeline took %.1f times PdfDocument's time and %.1f times writePdfBook's;\n",
                pipelineTime / pdfTime, pipelineTime / bookTime);
    std::printf("   PdfDocument's file is %.2f times the pipeline's, writePdfBook's %.2f times\n",
                static_cast<double>(pdf.bytes) / static_cast<double>(pipeline.bytes),
                static_cast<double>(book.bytes) / static_cast<double>(pipeline.bytes));
  } else {
    std::printf(
        "   enscript | psbook | psnup | ps2pdf  not measured: enscript, psutils or ghostscript not on the PATH\n");
  }

  // b. The PNGs, once each way.
  std::printf("\nb. the sides as 8-bit gray PNGs at 150 dpi\n");
  for (const unsigned threads : {1u, processors}) {
    const std::string sides = folder + "/sides-" + std::to_string(threads);
    std::filesystem::create_directory(sides);
    const Measured png = inChild([&] { return drawPngs(lines, pages, sides, threads); });
    std::printf("   %2u thread%s                        %8.3f s  %10.0f cells/s  %s  peak RSS %ld KiB\n", threads,
                threads == 1 ? " " : "s", png.seconds, static_cast<double>(png.cells) / png.seconds,
                megabytes(png.bytes).c_str(), png.maxResidentKb);
    std::error_code ignored;
    std::filesystem::remove_all(sides, ignored);
  }

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
