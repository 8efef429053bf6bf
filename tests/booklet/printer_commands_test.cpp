#include "printer/pcl5_writer.h"

#include <gtest/gtest.h>

#include "booklet_fixture.h"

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

class PrinterCommandsTest : public BookletTest {};

TEST_F(PrinterCommandsTest, SetUpHoldsTheOptionalCommandsInTheirPlace) {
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
    EXPECT_TRUE(test.channels.closeAll().ok());
    openPrinter();
    options.duplex = c.duplex;
    options.wrapLines = c.wrapLines;
    options.bareLineFeeds = c.bareLineFeeds;
    EXPECT_TRUE(initializePrinter(options, test.channels).ok());
    EXPECT_EQ(visible(printed()), visible(c.expected));
    EXPECT_EQ(printed().size(), c.length);
  }
}

// A4 selects its page size right after the reset and shifts both macros'
// margins; UTF-8 text ends the set-up with Windows 3.1 Latin 1.
TEST_F(PrinterCommandsTest, SetUpForA4AndForUtf8) {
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
    EXPECT_TRUE(test.channels.closeAll().ok());
    openPrinter();
    options.paper = c.paper;
    options.transcodeUtf8 = c.utf8;
    options.duplex = c.duplex;
    options.bareLineFeeds = c.bareLineFeeds;
    EXPECT_TRUE(initializePrinter(options, test.channels).ok()) << c.what;
    EXPECT_EQ(visible(printed()), visible(c.expected)) << c.what;
  }
}

TEST_F(PrinterCommandsTest, ShortCommandsAreExactToTheByte) {
  openPrinter();
  const struct {
    const char* name;
    Status (*send)(ChannelTable&);
    std::string expected;
  } cases[] = {
      {"selectHalf left", [](ChannelTable& c) { return selectHalf(c, SheetHalf::left); }, hex("1B 26 66 31 79 32 58")},
      {"selectHalf right", [](ChannelTable& c) { return selectHalf(c, SheetHalf::right); },
       hex("1B 26 66 32 79 32 58")},
      {"beginMacro 2", [](ChannelTable& c) { return beginMacro(c, "2"); }, hex("1B 26 66 32 59 1B 26 66 30 58")},
      {"endMacro 1", [](ChannelTable& c) { return endMacro(c, "1"); },
       hex("1B 26 66 31 79 31 58 1B 26 66 31 79 39 58")},
      {"resetPrinter", [](ChannelTable& c) { return resetPrinter(c); }, hex("1B 45")},
  };
  std::size_t before = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(c.send(test.channels).ok()) << c.name;
    EXPECT_EQ(visible(printed().substr(before)), visible(c.expected)) << c.name;
    before = printed().size();
  }
}

// A set-up that cannot reach the printer says so, with the number the
// error report shows: a full disk under a file, out of paper on a port. The
// commands wait in the channel's buffer, so the failure shows when they are
// sent.
TEST(PrinterCommandsFailure, FailedWriteStopsTheSetUpWithItsNumber) {
  const struct {
    const char* outputName;
    std::int16_t number;
  } cases[] = {{"out.prn", 61}, {"LPT1", 27}};
  for (const auto& c : cases) {
    const testing::TempDir dir;
    dir.write("port1", "");
    testing::TestMachine test("", DeviceMap{dir.file("port1"), ""});
    const std::string name = c.outputName == std::string("LPT1") ? c.outputName : dir.file(c.outputName);
    ASSERT_TRUE(test.channels.openChannel(printerChannel, name, OpenMode::output).ok()) << c.outputName;
    // A full disk, or a printer out of paper.
    test.system.fail(testing::Call::write, ENOSPC, "", 0, -1);
    EXPECT_TRUE(initializePrinter(BookletOptions{}, test.channels).ok()) << c.outputName;
    const Status setUp = test.channels.flushChannel(printerChannel);
    EXPECT_EQ(numberValue(setUp.number()), c.number) << c.outputName;
    EXPECT_EQ(setUp.operation(), Operation::write) << c.outputName;
    EXPECT_EQ(setUp.channel(), printerChannel) << c.outputName;
    EXPECT_TRUE(resetPrinter(test.channels).ok()) << c.outputName;
    EXPECT_EQ(numberValue(test.channels.flushChannel(printerChannel).number()), c.number) << c.outputName;
  }
}

// A command lost midway (the disk fills during the third one) fails the
// set-up as well; the file keeps what fitted.
TEST_F(PrinterCommandsTest, CommandLostMidwayFailsTheSetUp) {
  openPrinter();
  // A file grown to its size limit, which no error number names.
  test.system.limitWrites(20, EFBIG);
  EXPECT_TRUE(initializePrinter(options, test.channels).ok());
  EXPECT_EQ(test.channels.flushChannel(printerChannel).number(), ErrorNumber{57});
  EXPECT_EQ(visible(printed()), visible((reset + landscapeSpacing + fixedPitch).substr(0, 20)));
}

}  // namespace
}  // namespace folix
