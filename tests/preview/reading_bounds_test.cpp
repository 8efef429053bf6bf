// The bounds of the reader, on hand-made streams: every value is checked
// against the range of PCL values, macros nest two levels deep and replay a
// bounded number of bytes, a stream prints a bounded number of sides of a
// bounded number of glyphs, and each side is handed over as it ends.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/pcl_interpreter.h"

namespace folix::preview {
namespace {

const std::string kReset = "\033E";
const std::string kSetUp = kReset +
                           "\x1B&l1o5.45C"
                           "\x1B(s0p16.66H"
                           "\x1B&l0L"
                           "\x1B&l2E";  // 30 bytes

// A definition whose body is exactly body: its stop is a sequence of its own.
std::string define(int id, const std::string& body) {
  return "\x1B&f" + std::to_string(id) + "Y\x1B&f0X" + body + "\x1B&f1X";
}
std::string execute(int id) { return "\x1B&f" + std::to_string(id) + "y2X"; }

std::size_t sideCount(const Preview& preview) {
  std::size_t n = 0;
  for (const Job& job : preview.jobs) n += job.sides.size();
  return n;
}

struct Refusal {
  FaultKind kind;
  std::size_t offset;
  std::string bytes;  // as quoted
};

void expectRefused(const Interpretation& result, const Refusal& expected) {
  ASSERT_TRUE(result.fault) << "read to its end";
  EXPECT_EQ(result.fault->kind, expected.kind) << describe(*result.fault);
  EXPECT_EQ(result.fault->offset, expected.offset) << describe(*result.fault);
  EXPECT_EQ(result.fault->bytes, expected.bytes) << describe(*result.fault);
}

TEST(ReadingBounds, EveryValueIsCheckedAgainstTheRangeOfPclValues) {
  const std::string digits29(29, '9');
  const struct {
    const char* what;
    std::string command;
    bool refused;
    FaultKind kind = FaultKind::valueOutOfRange;
  } cases[] = {
      {"the largest left margin", "\x1B&a32767L", false},
      {"one more", "\x1B&a32768L", true},
      {"a row far back", "\x1B&a-32767R", false},
      {"one further", "\x1B&a-32768R", true},
      {"a fraction past the largest", "\x1B&a32767.5C", true},
      {"a margin no integer holds", "\x1B&a" + digits29 + "L", true},
      {"a column no integer holds, chained", "\x1B&a1r" + digits29 + "C", true},
      {"a macro id past the largest", "\x1B&f32768Y", true},
      {"a top margin no integer holds", "\x1B&l" + digits29 + "E", true},
      {"a pitch no double holds as its inverse", "\x1B(s0." + std::string(29, '0') + "1H", false},
      {"a line spacing that small", "\x1B&l0." + std::string(29, '0') + "1C", false},
      {"32 characters of value", "\x1B&a" + std::string(31, '0') + "1L", false},
      {"33 characters of value", "\x1B&a" + std::string(32, '0') + "1L", true, FaultKind::valueTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stream = kSetUp + c.command + "ab\tc\bd\r\nxy\f";
    const Interpretation result = interpretStream(stream, SymbolSet::pc8);
    if (!c.refused) {
      EXPECT_FALSE(result.fault) << describe(*result.fault);
      EXPECT_EQ(sideCount(result.preview), 1u);
      continue;
    }
    const std::string quoted = c.command.substr(0, kQuotedBytes);
    expectRefused(result, {c.kind, kSetUp.size(), quoted});
  }
}

TEST(ReadingBounds, MacrosNestTwoLevelsDeep) {
  // 1 runs 2, which runs 3: three runs deep, as a printer allows.
  const std::string three = define(3, "c") + define(2, "b" + execute(3)) + define(1, "a" + execute(2));
  const Interpretation nested = interpretStream(kSetUp + three + execute(1) + "\f", SymbolSet::pc8);
  ASSERT_FALSE(nested.fault) << describe(*nested.fault);
  ASSERT_EQ(sideCount(nested.preview), 1u);
  std::u32string printed;
  for (const Glyph& g : nested.preview.jobs[0].sides[0].glyphs) printed += g.character;
  EXPECT_EQ(printed, U"abc");

  // 3 running 4 is one level too deep: refused at the command of the stream
  // that started the runs.
  const std::string four =
      define(4, "d") + define(3, "c" + execute(4)) + define(2, "b" + execute(3)) + define(1, "a" + execute(2));
  const std::string head = kSetUp + four + "x";
  expectRefused(interpretStream(head + execute(1) + "\f", SymbolSet::pc8),
                {FaultKind::macroNesting, head.size(), execute(1)});
  // A macro that runs itself ends the same way.
  const std::string self = kSetUp + define(7, "x" + execute(7));
  expectRefused(interpretStream(self + "\x1B&f7y3X", SymbolSet::pc8),
                {FaultKind::macroNesting, self.size(), "\x1B&f7y3X"});
}

TEST(ReadingBounds, AMacroHoldsNoMacroCommandButRuns) {
  const std::string start = kSetUp + "\x1B&f1Y\x1B&f0Xab";
  const struct {
    const char* what;
    std::string command;
    FaultKind kind;
  } cases[] = {
      {"a definition", "\x1B&f2y0X", FaultKind::macroControlInMacro},
      {"a deletion", "\x1B&f8X", FaultKind::macroControlInMacro},
      {"all deleted", "\x1B&f6X", FaultKind::macroControlInMacro},
      {"the temporary deleted", "\x1B&f7X", FaultKind::macroControlInMacro},
      {"made temporary", "\x1B&f9X", FaultKind::macroControlInMacro},
      {"made permanent", "\x1B&f10X", FaultKind::macroControlInMacro},
      {"a printer reset", "\033E", FaultKind::resetInMacro},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(interpretStream(start + c.command + "\x1B&f1X", SymbolSet::pc8), {c.kind, start.size(), c.command});
  }
  // Runs and calls of other macros, and a macro id, are what a macro may hold.
  const Interpretation runs =
      interpretStream(kSetUp + define(2, "b") + define(1, "a\x1B&f2y2X\x1B&f2y3X") + execute(1) + "\f", SymbolSet::pc8);
  ASSERT_FALSE(runs.fault) << describe(*runs.fault);
  EXPECT_EQ(runs.preview.jobs.at(0).sides.at(0).glyphs.size(), 3u);
}

TEST(ReadingBounds, MacroRunsReplayABoundedNumberOfBytes) {
  ReadOptions options;
  options.maxReplayBytes = 1000;
  const std::string hundred(100, 'm');
  const std::string head = kSetUp + define(5, hundred) + "\x1B&f5y";
  std::string runs;
  for (int i = 0; i < 9; ++i) runs += "2x";
  // Ten runs of 100 bytes replay 1,000 bytes: drawn. An eleventh is refused
  // at the sequence that holds it.
  const Interpretation ten = interpretStream(head + runs + "2X\f", options);
  EXPECT_FALSE(ten.fault) << describe(*ten.fault);
  const Interpretation eleven = interpretStream(head + runs + "2x2X\f", options);
  expectRefused(eleven, {FaultKind::replayTooLarge, kSetUp.size() + define(5, hundred).size(),
                         ("\x1B&f5y" + runs + "2x2X").substr(0, kQuotedBytes)});
  EXPECT_NE(eleven.fault->reason.find("more than 1,000 bytes"), std::string::npos) << eleven.fault->reason;

  // By default 64 MiB: a thousand runs of a macro that runs another a
  // thousand times, of 2,000 bytes each, would replay 2 GB.
  std::string fanOut = "\x1B&f0y";
  for (int i = 0; i < 999; ++i) fanOut += "2x";
  fanOut += "2X\x1B&f1Y";  // its runs leave macro 1 selected for the next
  const std::string bomb = kSetUp + define(0, std::string(2000, 'B')) + define(1, fanOut) + "\x1B&f1y";
  std::string top;
  for (int i = 0; i < 999; ++i) top += "2x";
  const Interpretation refused = interpretStream(bomb + top + "2X\f", SymbolSet::pc8);
  ASSERT_TRUE(refused.fault);
  EXPECT_EQ(refused.fault->kind, FaultKind::replayTooLarge);
  EXPECT_EQ(refused.fault->offset, bomb.size() - 5);
  EXPECT_NE(refused.fault->reason.find("more than 64 MiB"), std::string::npos) << refused.fault->reason;
}

TEST(ReadingBounds, AStreamPrintsABoundedNumberOfSides) {
  // 10,000 sides by default; the form feed of the 10,001st is refused.
  expectRefused(interpretStream(std::string(10001, '\f'), SymbolSet::pc8), {FaultKind::tooManySides, 10000, "\f"});
  EXPECT_FALSE(interpretStream(std::string(10000, '\f'), SymbolSet::pc8).fault);

  ReadOptions three;
  three.page.maxSides = 3;
  const std::string sides = kSetUp + "a\fb\fc\f";
  EXPECT_FALSE(interpretStream(sides, three).fault);
  // A fourth side ended by the end of the stream is refused there, with no
  // bytes to quote; one ended by a reset, at the reset.
  const Interpretation atEnd = interpretStream(sides + "d", three);
  expectRefused(atEnd, {FaultKind::tooManySides, sides.size() + 1, ""});
  EXPECT_EQ(describe(*atEnd.fault),
            "byte offset " + std::to_string(sides.size() + 1) + ": more sides than the 3 that --max-sides allows");
  expectRefused(interpretStream(sides + "d" + kReset, three), {FaultKind::tooManySides, sides.size() + 1, kReset});
}

TEST(ReadingBounds, AGlyphStruckAgainOnItsCellCountsOnce) {
  const std::string cell = kSetUp + "\x1B&a0r0C";
  const struct {
    const char* what;
    std::string text;
    std::u32string glyphs;
  } cases[] = {
      {"bold by overstrike", "A\bA\bA", U"A"},
      {"a hundred thousand strikes",
       [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "A\b";
         return s;
       }(),
       U"A"},
      {"underlined", "_\bA", U"_A"},
      {"underlined, then struck again", "_\bA\b_\bA", U"_A"},
      {"the next cell is another cell", "AA", U"AA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Interpretation result = interpretStream(cell + c.text + "\f", SymbolSet::pc8);
    ASSERT_FALSE(result.fault) << describe(*result.fault);
    std::u32string got;
    for (const Glyph& g : result.preview.jobs.at(0).sides.at(0).glyphs) got += g.character;
    EXPECT_EQ(got, c.glyphs);
  }

  ReadOptions five;
  five.page.maxGlyphsPerSide = 5;
  EXPECT_FALSE(interpretStream(cell + "abcde\f" + "abcde\f", five).fault);
  expectRefused(interpretStream(cell + "abcdef\f", five), {FaultKind::sideTooFull, cell.size() + 5, "f"});
}

TEST(ReadingBounds, ALongCommandIsQuotedByItsFirstBytes) {
  const std::string digits(50000, '1');
  const Interpretation result = interpretStream("ab\x1B&l" + digits, SymbolSet::pc8);
  ASSERT_TRUE(result.fault);
  std::string hex = "1B 26 6C";
  for (int i = 0; i < 29; ++i) hex += " 31";
  EXPECT_EQ(describe(*result.fault), "byte offset 2: ESC &l" + std::string(29, '1') + " ... (" + hex +
                                         " ...): a value too long for any command");
}

// Remembers where the reading stood when each side came.
class OffsetsOfSides final : public SideSink {
 public:
  explicit OffsetsOfSides(const ByteSource& source) : source_(source) {}
  void sideEnded(Side&&) override { offsets.push_back(source_.offset()); }
  void jobEnded(JobShape&&) override {}
  std::vector<std::uint64_t> offsets;

 private:
  const ByteSource& source_;
};

TEST(ReadingBounds, EachSideIsHandedOverAsItEnds) {
  std::string stream = kSetUp;
  std::vector<std::uint64_t> formFeeds;
  for (int side = 0; side < 5; ++side) {
    stream += "text of side " + std::to_string(side) + "\r\n";
    formFeeds.push_back(stream.size());
    stream += "\f";
  }
  const int fd = ::memfd_create("sides", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  // One byte a block: the reading is never further on than the byte at hand.
  ByteSource source(fd, -1, 1);
  OffsetsOfSides sink(source);
  EXPECT_FALSE(readStream(source, ReadOptions{}, sink));
  ::close(fd);
  EXPECT_EQ(sink.offsets, formFeeds);
}

}  // namespace
}  // namespace folix::preview
