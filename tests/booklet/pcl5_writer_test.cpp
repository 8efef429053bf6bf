#include "printer/pcl5_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "booklet_fixture.h"
#include "printer/pcl5_commands.h"

namespace folix {
namespace {

using testing::BookletTest;
using testing::hex;
using testing::visible;

// The set-up, step by step, as the printer must receive it.
const std::string reset = hex("1B 45");
const std::string landscapeSpacing = hex("1B 26 6C 31 6F 35 2E 34 35 43");  // &l1o5.45C
const std::string fixedPitch = hex("1B 28 73 30 70 31 36 2E 36 36 48");     // (s0p16.66H
const std::string perforationOff = hex("1B 26 6C 30 4C");                   // &l0L
const std::string duplexShortEdge = hex("1B 26 6C 32 53");                  // &l2S
const std::string wrapOn = hex("1B 26 73 30 43");                           // &s0C
const std::string topMargin = hex("1B 26 6C 32 45");                        // &l2E
const std::string leftMacro =
    hex("1B 26 66 31 59  1B 26 66 30 58"                // &f1Y &f0X
        "1B 39"                                         // 9
        "1B 26 61 30 6C 38 30 4D"                       // &a0l80M
        "1B 26 66 31 79 31 58  1B 26 66 31 79 39 58");  // &f1y1X &f1y9X
const std::string rightMacro =
    hex("1B 26 66 32 59  1B 26 66 30 58"                      // &f2Y &f0X
        "1B 39"                                               // 9
        "1B 26 61 39 35 6C 31 37 35 4D"                       // &a95l175M
        "1B 26 66 32 79 31 58  1B 26 66 32 79 39 58");        // &f2y1X &f2y9X
const std::string lineFeedAsNewLine = hex("1B 26 6B 32 47");  // &k2G

class Pcl5WriterTest : public BookletTest {};

TEST_F(Pcl5WriterTest, SetUpHoldsTheOptionalCommandsInTheirPlace) {
  const std::string head = reset + landscapeSpacing + fixedPitch + perforationOff;
  const std::string tail = topMargin + leftMacro + rightMacro;
  const struct {
    bool duplex, wrapLines, bareLineFeeds;
    std::string expected;
    std::size_t length;
  } cases[] = {
      {false, false, false, head + tail, 103},
      {true, false, false, head + duplexShortEdge + tail, 108},
      {false, true, false, head + wrapOn + tail, 108},
      {true, true, false, head + duplexShortEdge + wrapOn + tail, 113},
      {false, false, true, head + tail + lineFeedAsNewLine, 108},
      {true, true, true, head + duplexShortEdge + wrapOn + tail + lineFeedAsNewLine, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "duplex " << c.duplex << ", wrap " << c.wrapLines << ", bare LF "
                                      << c.bareLineFeeds);
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    options.duplex = c.duplex;
    options.wrapLines = c.wrapLines;
    analysis.bareLineFeeds = c.bareLineFeeds;
    EXPECT_TRUE(writer().startJob().ok());
    EXPECT_EQ(visible(printed()), visible(c.expected));
    EXPECT_EQ(printed().size(), c.length);
  }
}

// A4 selects its page size right after the reset and shifts both macros'
// margins; UTF-8 text ends the set-up with Windows 3.1 Latin 1.
TEST_F(Pcl5WriterTest, SetUpForA4AndForUtf8) {
  const std::string a4PageSize = hex("1B 26 6C 32 36 41");  // &l26A
  const std::string a4LeftMacro =
      hex("1B 26 66 31 59  1B 26 66 30 58"                // &f1Y &f0X
          "1B 39"                                         // 9
          "1B 26 61 36 6C 38 36 4D"                       // &a6l86M
          "1B 26 66 31 79 31 58  1B 26 66 31 79 39 58");  // &f1y1X &f1y9X
  const std::string a4RightMacro =
      hex("1B 26 66 32 59  1B 26 66 30 58"                  // &f2Y &f0X
          "1B 39"                                           // 9
          "1B 26 61 31 30 31 6C 31 38 31 4D"                // &a101l181M
          "1B 26 66 32 79 31 58  1B 26 66 32 79 39 58");    // &f2y1X &f2y9X
  const std::string windowsLatin1 = hex("1B 28 31 39 55");  // (19U
  const std::string rest = landscapeSpacing + fixedPitch + perforationOff;
  const struct {
    const char* what;
    PaperSize paper;
    bool utf8, duplex, bareLineFeeds;
    std::string expected;
  } cases[] = {
      {"letter", PaperSize::letter, false, false, false, reset + rest + topMargin + leftMacro + rightMacro},
      {"another paper: letter layout", PaperSize::other, false, false, false,
       reset + rest + topMargin + leftMacro + rightMacro},
      {"A4", PaperSize::a4, false, false, false, reset + a4PageSize + rest + topMargin + a4LeftMacro + a4RightMacro},
      {"A4, duplex", PaperSize::a4, false, true, false,
       reset + a4PageSize + rest + duplexShortEdge + topMargin + a4LeftMacro + a4RightMacro},
      {"UTF-8", PaperSize::letter, true, false, false,
       reset + rest + topMargin + leftMacro + rightMacro + windowsLatin1},
      {"UTF-8 with Unix line ends on A4", PaperSize::a4, true, false, true,
       reset + a4PageSize + rest + topMargin + a4LeftMacro + a4RightMacro + lineFeedAsNewLine + windowsLatin1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(closeAll().ok());
    openPrinter();
    paper = c.paper;
    analysis.utf8Text = c.utf8;
    options.duplex = c.duplex;
    analysis.bareLineFeeds = c.bareLineFeeds;
    EXPECT_TRUE(writer().startJob().ok()) << c.what;
    EXPECT_EQ(visible(printed()), visible(c.expected)) << c.what;
  }
}

// The macro commands are pure tables now; the writer sends the reset and
// the side's end through the stream.
TEST_F(Pcl5WriterTest, ShortCommandsAreExactToTheByte) {
  openPrinter();
  const struct {
    const char* name;
    std::function<std::string()> command;
    std::string expected;
  } commands[] = {
      {"selectHalf left", [] { return pcl5::macroExecute(pcl5::leftHalfMacro); }, hex("1B 26 66 31 79 32 58")},
      {"selectHalf right", [] { return pcl5::macroExecute(pcl5::rightHalfMacro); }, hex("1B 26 66 32 79 32 58")},
      {"beginMacro 2", [] { return pcl5::macroDefine(2); }, hex("1B 26 66 32 59 1B 26 66 30 58")},
      {"endMacro 1", [] { return pcl5::macroEnd(1); }, hex("1B 26 66 31 79 31 58 1B 26 66 31 79 39 58")},
  };
  for (const auto& c : commands) EXPECT_EQ(visible(c.command()), visible(c.expected)) << c.name;

  const struct {
    const char* name;
    std::function<Status(Pcl5Writer&)> send;
    std::string expected;
  } cases[] = {
      {"resetPrinter", [](Pcl5Writer& w) { return w.endJob(); }, hex("1B 45")},
      {"ejectSide", [](Pcl5Writer& w) { return w.endSide(); }, hex("0C")},
  };
  std::size_t before = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(c.send(writer()).ok()) << c.name;
    EXPECT_EQ(visible(printed().substr(before)), visible(c.expected)) << c.name;
    before = printed().size();
  }
}

// The cursor command names the row first; each half starts with its macro
// and the cursor at the top of the half.
TEST_F(Pcl5WriterTest, CursorCommandTakesTheRowFirst) {
  const struct {
    int column, row;
    std::string expected;
  } cases[] = {
      {95, 0, hex("1B 26 61 30 72 39 35 43")},
      {0, 0, hex("1B 26 61 30 72 30 43")},
      {7, 12, hex("1B 26 61 31 32 72 37 43")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(pcl5::cursorTo(c.row, c.column)), visible(c.expected)) << c.column << ", " << c.row;
  }
  openPrinter();
  EXPECT_TRUE(writer().startHalf(SheetHalf::right).ok());
  EXPECT_TRUE(writer().startHalf(SheetHalf::left).ok());
  EXPECT_EQ(visible(printed()), visible(hex("1B 26 66 32 79 32 58  1B 26 61 30 72 39 35 43"   // &f2y2X &a0r95C
                                            "1B 26 66 31 79 32 58  1B 26 61 30 72 30 43")));  // &f1y2X &a0r0C
}

// A side the booklet moves: a half moved across gets margins of its own in
// 1/600 in (a horizontal motion index of 0.2/120 in while they are set,
// the print's pitch selected again after) and a carriage return from row
// 0 to the moved left margin; a side moved down has its first row moved in
// decipoints; marks are rectangle fills at PCL units (1/300 in) from the
// logical page's left edge (0.19 in on the sheet) and from the top margin
// (two rows of 5.45/48 in). An unmoved side sends what it always did.
TEST_F(Pcl5WriterTest, AMovedSideHasMarginsOfItsOwnAndMarksAsRectangleFills) {
  const std::string clearMargins = hex("1B 39");
  const std::string fineHmi = "\x1B&k0.2H";
  const std::string rowZeroThenCr = "\x1B&a0R\r";
  const struct {
    const char* what;
    SidePlacement placement;
    SheetHalf half;
    std::string expected;
  } cases[] = {
      {"unmoved", {}, SheetHalf::right, hex("1B 26 66 32 79 32 58") + "\x1B&a0r95C"},
      // 1 mm right: 0 in + 0.03937 in = 23.6 / 600; the right margin at
      // the right edge of the column that ends the half's 81 columns of
      // 1 / 16.66 in, 2917.2 / 600 rounded down: 24 + 2917 - 1.
      {"left half 1 mm right",
       {1 / 25.4, 0, 0, {}},
       SheetHalf::left,
       clearMargins + fineHmi + "\x1B&a24l2940M" + fixedPitch + rowZeroThenCr},
      // 95 / 16.66 in = 3421.4 / 600, less 0.5 mm (11.8): 3409.6; the
      // right margin 3410 + 2917 - 1.
      {"right half 0.5 mm left",
       {0, -0.5 / 25.4, 0, {}},
       SheetHalf::right,
       clearMargins + fineHmi + "\x1B&a3410l6326M" + fixedPitch + rowZeroThenCr},
      // 2 mm down: 56.7 decipoints; the half itself unmoved across.
      {"moved down", {0, 0, 2 / 25.4, {}}, SheetHalf::left, hex("1B 26 66 31 79 32 58") + "\x1B&a0r0C\x1B&a+57V"},
      {"moved up", {0, 0, -1 / 25.4, {}}, SheetHalf::left, hex("1B 26 66 31 79 32 58") + "\x1B&a0r0C\x1B&a-28V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    openPrinter();
    ASSERT_TRUE(writer().startSide(c.placement).ok());
    ASSERT_TRUE(writer().startHalf(c.half).ok());
    EXPECT_EQ(visible(printed()), visible(c.expected));
  }

  // A 2 x 6 mm block at 5.46 in across and 0.5 in down: 5.27 in (1581
  // units) right of the logical page's edge, 0.2729 in (81.9 units) below
  // the top margin; 23.6 by 70.9 units. Then a line on the fold from the
  // top margin down.
  SidePlacement marked;
  marked.marks = {{5.46, 0.5, 2 / 25.4, 6 / 25.4}, {5.5, 2 * 5.45 / 48, 0.01, 5 / 25.4}};
  openPrinter();
  ASSERT_TRUE(writer().startSide(marked).ok());
  EXPECT_EQ(visible(printed()), visible("\x1B*p1581x82Y\x1B*c24a71b0P"
                                        "\x1B*p1593x0Y\x1B*c3a59b0P"));
}

// A set-up that cannot reach the printer says so, with the number the
// error report shows: a full disk under a file, out of paper on a port. The
// commands wait in the channel's buffer, so the failure shows when they are
// sent.
TEST(Pcl5WriterFailure, FailedWriteStopsTheSetUpWithItsNumber) {
  const struct {
    const char* outputName;
    std::int16_t number;
  } cases[] = {{"out.prn", 61}, {"LPT1", 27}};
  for (const auto& c : cases) {
    const testing::TempDir dir;
    dir.write("port1", "");
    testing::TestMachine test("", DeviceMap{dir.file("port1"), ""});
    const std::string name = c.outputName == std::string("LPT1") ? c.outputName : dir.file(c.outputName);
    std::unique_ptr<FileOutput> output;
    ASSERT_TRUE(testing::openOutputNamed(test, name, output).ok()) << c.outputName;
    Pcl5Writer writer(*output, PrintSetup{});
    // A full disk, or a printer out of paper.
    test.system.fail(testing::Call::write, ENOSPC, "", 0, -1);
    EXPECT_TRUE(writer.startJob().ok()) << c.outputName;
    const Status setUp = output->flush();
    EXPECT_EQ(numberValue(setUp.number()), c.number) << c.outputName;
    EXPECT_EQ(setUp.operation(), Operation::write) << c.outputName;
    EXPECT_EQ(setUp.channel(), printerChannel) << c.outputName;
    EXPECT_TRUE(writer.endJob().ok()) << c.outputName;
    EXPECT_EQ(numberValue(output->flush().number()), c.number) << c.outputName;
  }
}

// A command lost midway (the disk fills during the third one) fails the
// set-up as well; the file keeps what fitted.
TEST_F(Pcl5WriterTest, CommandLostMidwayFailsTheSetUp) {
  openPrinter();
  // A file grown to its size limit, which no error number names.
  test.system.limitWrites(20, EFBIG);
  EXPECT_TRUE(writer().startJob().ok());
  EXPECT_EQ(output->flush().number(), ErrorNumber{57});
  EXPECT_EQ(visible(printed()), visible((reset + landscapeSpacing + fixedPitch).substr(0, 20)));
}

}  // namespace
}  // namespace folix
