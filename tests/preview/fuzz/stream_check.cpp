#include "fuzz/stream_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace folix::preview::fuzz {

namespace {

[[noreturn]] void broken(const std::string& rule) {
  std::fprintf(stderr, "preview_fuzz: broken rule: %s\n", rule.c_str());
  std::abort();
}

// The rule's words are only made when it breaks: the checks run for every
// glyph of every input.
#define REQUIRE(held, rule)    \
  do {                         \
    if (!(held)) broken(rule); \
  } while (false)

// The papers a stream can select, by the name a side carries: the short
// and the long edge in inches.
struct Paper {
  std::string_view name;
  double shortEdge, longEdge;
};
constexpr Paper kPapers[] = {
    {"executive", 7.25, 10.5}, {"letter", 8.5, 11.0}, {"legal", 8.5, 14.0}, {"A4", 210 / 25.4, 297 / 25.4}};

// What a reading gave: the sides (their glyphs when kept), the jobs, and
// how it ended.
struct Reading : SideSink {
  void sideEnded(Side&& side) override { sides.push_back(std::move(side)); }
  void jobEnded(JobShape&& job) override { jobs.push_back(std::move(job)); }
  std::vector<Side> sides;
  std::vector<JobShape> jobs;
  std::optional<StreamFault> fault;
};

// A file holding bytes, read from its start.
int fileOf(std::string_view bytes) {
  const int fd = ::memfd_create("preview-check", MFD_CLOEXEC);
  REQUIRE(fd >= 0, "a memory file for the input can be made");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    REQUIRE(n > 0, "the input can be written to a memory file");
    done += static_cast<std::size_t>(n);
  }
  REQUIRE(::lseek(fd, 0, SEEK_SET) == 0, "a memory file can be read from its start");
  return fd;
}

std::string contentOf(int fd) {
  std::string bytes;
  char block[4096];
  REQUIRE(::lseek(fd, 0, SEEK_SET) == 0, "the copy can be read from its start");
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  return bytes;
}

void sameFault(const std::optional<StreamFault>& a, const std::optional<StreamFault>& b, const char* how) {
  const std::string rule = std::string("a reading ") + how + " ends as the reading from memory does";
  REQUIRE(a.has_value() == b.has_value(), rule);
  if (!a) return;
  REQUIRE(a->kind == b->kind && a->offset == b->offset && a->bytes == b->bytes && a->cut == b->cut &&
              a->reason == b->reason,
          rule + " (" + describe(*a) + " | " + describe(*b) + ")");
}

void sameJobs(const Reading& a, const Reading& b, const char* how) {
  const std::string rule = std::string("a reading ") + how + " finds the sides and jobs the reading from memory finds";
  REQUIRE(a.sides.size() == b.sides.size() && a.jobs.size() == b.jobs.size(), rule);
  for (std::size_t i = 0; i < a.sides.size(); ++i) {
    const Side& x = a.sides[i];
    const Side& y = b.sides[i];
    REQUIRE(x.job == y.job && x.paper == y.paper && x.width == y.width && x.height == y.height &&
                x.upsideDown == y.upsideDown,
            rule + ": side " + std::to_string(i + 1));
  }
  for (std::size_t i = 0; i < a.jobs.size(); ++i) {
    REQUIRE(a.jobs[i].duplex == b.jobs[i].duplex && a.jobs[i].sides == b.jobs[i].sides &&
                a.jobs[i].frames == b.jobs[i].frames,
            rule + ": job " + std::to_string(i + 1));
  }
}

void checkFault(const StreamFault& fault, std::string_view input) {
  REQUIRE(fault.offset <= input.size(), "a fault lies within the stream");
  REQUIRE(fault.bytes.size() <= kQuotedBytes, "a fault quotes at most " + std::to_string(kQuotedBytes) + " bytes");
  REQUIRE(fault.bytes == input.substr(static_cast<std::size_t>(fault.offset), fault.bytes.size()),
          "a fault quotes the stream's own bytes at its offset: " + describe(fault));
  REQUIRE(!fault.cut || fault.bytes.size() == kQuotedBytes, "a quote is cut only once it is full");
  REQUIRE(!fault.reason.empty(), "a fault says why");
  REQUIRE(!fault.bytes.empty() || fault.offset == input.size(), "only the end of the stream is quoted with no bytes");
  REQUIRE(describe(fault).size() <= 4 * kQuotedBytes + fault.reason.size() + 64,
          "a fault's message is as short as its quote");
}

void checkSides(const Reading& reading, const ReadOptions& options) {
  REQUIRE(reading.sides.size() <= options.page.maxSides, "no more sides than --max-sides");
  std::size_t jobSides = 0;
  for (const JobShape& job : reading.jobs) {
    REQUIRE(job.sides > 0, "a job reported prints a side");
    REQUIRE(job.frames.size() <= kFramesKept, "a job keeps at most its first frames");
    jobSides += job.sides;
  }
  REQUIRE(jobSides <= reading.sides.size(), "the jobs hold no side that was not ejected");
  if (!reading.fault) REQUIRE(jobSides == reading.sides.size(), "a stream read to its end ends every job");
  for (std::size_t i = 0; i < reading.sides.size(); ++i) {
    const Side& side = reading.sides[i];
    const std::string which = "side " + std::to_string(i + 1);
    REQUIRE(i == 0 || side.job >= reading.sides[i - 1].job, which + " belongs to its job or a later one");
    bool known = false;
    for (const Paper& paper : kPapers) {
      if (paper.name != side.paper) continue;
      known = (side.width == paper.shortEdge && side.height == paper.longEdge) ||
              (side.width == paper.longEdge && side.height == paper.shortEdge);
    }
    REQUIRE(known, which + " is on a paper the stream can select, lying as its orientation says");
    REQUIRE(side.glyphs.size() <= options.page.maxGlyphsPerSide, which + " holds no more glyphs than a side may");
    for (const Glyph& g : side.glyphs) {
      REQUIRE(std::isfinite(g.x) && std::isfinite(g.baseline) && g.cellWidth > 0 && g.character != 0,
              which + ": every glyph has a place, a cell and a character");
      REQUIRE(g.x >= 0 && g.x < side.width, which + ": every glyph starts across the sheet");
      // A line spacing made larger after the text length was set lets lines
      // run on below the sheet, as on a printer; never above it.
      REQUIRE(g.baseline >= 0, which + ": no glyph stands above the sheet");
    }
  }
  if (!reading.fault) {
    const Summary summary = summarize(reading.jobs);
    REQUIRE(summary.sides == reading.sides.size(), "the summary counts every side");
    REQUIRE(summary.sheets <= summary.sides && 2 * summary.sheets >= summary.sides, "a sheet takes one or two sides");
    REQUIRE(summary.passes >= reading.jobs.size() && summary.passes <= 2 * reading.jobs.size(),
            "a job takes one or two passes");
  }
}

}  // namespace

ReadOptions checkOptions() {
  ReadOptions options;
  options.page.maxSides = 200;
  options.page.maxGlyphsPerSide = 20000;
  options.maxReplayBytes = std::size_t{1} << 20;
  return options;
}

void checkStream(std::string_view input) {
  const ReadOptions options = checkOptions();

  Reading fromMemory;
  ByteSource memory(input);
  fromMemory.fault = readStream(memory, options, fromMemory);
  if (fromMemory.fault) checkFault(*fromMemory.fault, input);
  checkSides(fromMemory, options);

  // In blocks of a few bytes, without the glyphs, as the first reading of a
  // file goes: commands are cut by the ends of the blocks. (Small inputs, in
  // blocks of 7 bytes; larger ones in blocks of 61, to keep the calls few.)
  const std::size_t block = input.size() < 4096 ? 7 : 61;
  ReadOptions counting = options;
  counting.keepGlyphs = false;
  const int file = fileOf(input);
  Reading inBlocks;
  ByteSource blocks(file, -1, block);
  inBlocks.fault = readStream(blocks, counting, inBlocks);
  REQUIRE(!blocks.failed(), "a memory file can be read");
  sameFault(fromMemory.fault, inBlocks.fault, "in blocks of a few bytes");
  sameJobs(fromMemory, inBlocks, "in blocks of a few bytes");
  for (const Side& side : inBlocks.sides) REQUIRE(side.glyphs.empty(), "a counting reading keeps no glyphs");

  // As a stream that can be read only once: what the reading took is kept.
  REQUIRE(::lseek(file, 0, SEEK_SET) == 0, "a memory file can be read again");
  const int copy = ::memfd_create("preview-copy", MFD_CLOEXEC);
  REQUIRE(copy >= 0, "a memory file for the copy can be made");
  Reading copied;
  ByteSource once(file, copy, 4096);
  copied.fault = readStream(once, counting, copied);
  sameFault(fromMemory.fault, copied.fault, "of a stream read once");
  sameJobs(fromMemory, copied, "of a stream read once");
  const std::string kept = contentOf(copy);
  REQUIRE(input.substr(0, kept.size()) == kept, "the copy holds the stream's bytes in order");
  REQUIRE(fromMemory.fault || kept.size() == input.size(), "a stream read to its end is copied whole");
  ::close(copy);
  ::close(file);
}

}  // namespace folix::preview::fuzz
