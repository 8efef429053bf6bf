#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/test_machine.h"
#include "terminal/console.h"
#include "terminal/plain_display.h"
#include "terminal/terminal_display.h"

namespace folix {
namespace {

// Runs writes against a display on a pipe and gives back the bytes it sent.
template <typename MakeDisplay, typename Writes>
std::string sentBytes(MakeDisplay make, Writes writes) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  {
    auto display = make(fds[1]);
    testing::ScriptedKeyboard keyboard;
    Console console(*display, keyboard);
    writes(console);
  }
  ::close(fds[1]);
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return bytes;
}

auto plain = [](int fd) { return std::make_unique<PlainDisplay>(fd); };
auto terminal = [](int fd) { return std::make_unique<TerminalDisplay>(fd, WindowSize{30, 80}); };

TEST(PlainTranscript, LineEndsAreLfAndNothingButTheStreamIsWritten) {
  const std::string bytes = sentBytes(plain, [](Console& console) {
    console.moveCursor(Row{25}, Column{1});
    console.printLine("");
    console.printLine(std::string(3, '\xC4'));
    console.printText("You will need ");
    console.printNumber(2, false);
    console.printLine("sheets of paper.");
    console.writeAt("Analyzing", Row{20}, Column{1}, Attribute{7});
    console.beep();
    console.printText("caf\xC3\xA9 ");  // a typed name is UTF-8 and passes unchanged
    console.printLine("\xB0\xB2");
  });
  EXPECT_EQ(bytes,
            "\n\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\nYou will need 2 sheets of paper.\n"
            "caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x93\n");
}

TEST(PlainTranscript, ControlBytesInANameCannotReachTheTerminal) {
  const std::string bytes = sentBytes(plain, [](Console& console) { console.printLine("a\x1B[2Jb\x07"); });
  EXPECT_EQ(bytes.find('\x1B'), std::string::npos);
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  EXPECT_EQ(bytes, "a\xE2\x86\x90[2Jb\xE2\x80\xA2\n");
}

TEST(TerminalMirror, CellWritesSaveMoveColourAndRestore) {
  const std::string bytes =
      sentBytes(terminal, [](Console& console) { console.writeAt("\xB2\xB2", Row{20}, Column{15}, Attribute{10}); });
  // Model row 20 is window row 25 of a 30-row window.
  EXPECT_EQ(bytes, "\0337\x1B[25;15H\x1B[0;92;40m\xE2\x96\x93\xE2\x96\x93\x1B[0m\0338");
}

TEST(TerminalMirror, StreamCursorMovesBellAndWraps) {
  const std::string bytes = sentBytes(terminal, [](Console& console) {
    console.moveCursor(Row{25}, Column{1});
    console.printLine("ok");
    console.beep();
    console.printText(std::string(81, 'w'));
  });
  EXPECT_EQ(bytes, "\x1B[30;1Hok\r\n\a" + std::string(80, 'w') + "\r\nw");
}

TEST(TerminalMirror, ColoursOfTheAttributesInUse) {
  const struct {
    std::uint8_t attr;
    const char* sequence;
  } cases[] = {
      {6, "\x1B[0;33;40m"},    {7, "\x1B[0m"},        {10, "\x1B[0;92;40m"},
      {14, "\x1B[0;93;40m"},   {15, "\x1B[0;97;40m"}, {0x9F, "\x1B[0;5;97;44m"},
      {0x4E, "\x1B[0;93;41m"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalDisplay::colourSequence(c.attr), c.sequence) << int(c.attr);
}

// SGR 1 is bold, 5 blink, 30 + n a colour, 90 + n a bright one, 40 + n a
// background; the PC's blue (1) and red (4) are the other way round in
// ANSI order.
TEST(TerminalMirror, AttributesAsTheTerminalCanShowThem) {
  const TerminalAbilities vt100{0, true, true, {}};
  const TerminalAbilities eightColours{8, true, true, {}};
  const TerminalAbilities plainEight{8, false, false, {}};
  const TerminalAbilities manyColours{256, true, true, {}};
  const struct {
    const char* terminal;
    const TerminalAbilities& can;
    std::uint8_t attr;
    const char* sequence;
  } cases[] = {
      {"no colours", vt100, 7, "\x1B[0m"},
      {"no colours: bright is bold", vt100, 10, "\x1B[0;1m"},
      {"no colours: brown is plain", vt100, 6, "\x1B[0m"},
      {"no colours: blink and bold", vt100, 0x9F, "\x1B[0;5;1m"},
      {"8 colours: bright is bold", eightColours, 10, "\x1B[0;1;32;40m"},
      {"8 colours", eightColours, 6, "\x1B[0;33;40m"},
      {"8 colours, blink", eightColours, 0x9F, "\x1B[0;5;1;37;44m"},
      {"8 colours without bold or blink", plainEight, 0x9F, "\x1B[0;37;44m"},
      {"256 colours", manyColours, 14, "\x1B[0;93;40m"},
      {"256 colours, blink", manyColours, 0x9F, "\x1B[0;5;97;44m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalDisplay::colourSequence(c.attr, c.can), c.sequence)
        << c.terminal << ", attribute " << int(c.attr);
  }
}

TEST(TerminalMirror, RowsAboveAShortWindowAreNotDrawn) {
  const std::string bytes = sentBytes(
      [](int fd) {
        return std::make_unique<TerminalDisplay>(fd, WindowSize{10, 80});
      },
      [](Console& console) {
        console.writeAt("hidden", Row{5}, Column{1}, Attribute{15});
        console.writeAt("shown", Row{20}, Column{1}, Attribute{15});
      });
  EXPECT_EQ(bytes, "\0337\x1B[5;1H\x1B[0;97;40mshown\x1B[0m\0338");
}

}  // namespace
}  // namespace folix

namespace folix {
namespace {

auto window = [](WindowSize size, Charset charset = Charset::utf8) {
  return [=](int fd) { return std::make_unique<TerminalDisplay>(fd, size, charset); };
};

// Cells past the window's right edge are not drawn, so the terminal never
// wraps a row of its own accord; the stream's line end still gets there.
TEST(TerminalWindow, NothingIsDrawnPastTheWindowsEdge) {
  const std::string bytes = sentBytes(window({25, 10}), [](Console& console) {
    console.moveCursor(Row{25}, Column{1});
    console.printLine("abcdefghijklmno");
    console.writeAt("0123456789AB", Row{25}, Column{5}, Attribute{7});
    console.writeAt("hidden", Row{25}, Column{11}, Attribute{15});
  });
  EXPECT_EQ(bytes, "\x1B[25;1Habcdefghij\r\n\0337\x1B[25;5H\x1B[0m012345\x1B[0m\0338");
}

TEST(TerminalWindow, WideCharactersC1ControlsAndAsciiStandIns) {
  const struct {
    const char* what;
    Charset charset;
    std::string text;
    std::string shown;
  } cases[] = {
      // 日 takes columns 3 and 4; 本 would need 5 and 6 of a 5-column window.
      {"wide, cut by the edge", Charset::utf8, "ab\xE6\x97\xA5\xE6\x9C\xAC", "ab\xE6\x97\xA5 "},
      {"wide in ASCII", Charset::ascii, "ab\xE6\x97\xA5\xE6\x9C\xAC", "ab?? "},
      {"C1 control", Charset::utf8, "x\xC2\x9By", "x\xEF\xBF\xBDy"},
      {"C1 control in ASCII", Charset::ascii, "x\xC2\x9By", "x?y"},
      {"rules, box and shades in ASCII", Charset::ascii, "\xC4\xDA\xC2\xB0\xB2", "-++.#"},
  };
  for (const auto& c : cases) {
    const std::string bytes = sentBytes(window({25, 5}, c.charset), [&](Console& console) {
      console.moveCursor(Row{25}, Column{1});
      console.printText(c.text);
    });
    EXPECT_EQ(bytes, "\x1B[25;1H" + c.shown) << c.what;
  }
}

TEST(TerminalWindow, ChangedSizeRedrawsTheScreenFromTheModel) {
  bool resized = false;
  const std::string bytes = sentBytes(
      [&](int fd) {
        return std::make_unique<TerminalDisplay>(fd, WindowSize{25, 80}, Charset::utf8,
                                                 [&]() -> std::optional<WindowSize> {
                                                   if (!resized) return std::nullopt;
                                                   resized = false;
                                                   return WindowSize{26, 12};
                                                 });
      },
      [&](Console& console) {
        console.moveCursor(Row{25}, Column{1});
        console.printText("hello, world");
        console.writeAt("\xB2\xB2", Row{24}, Column{1}, Attribute{10});
        resized = true;
        console.flush();
      });
  EXPECT_EQ(bytes,
            "\x1B[25;1Hhello, world"
            "\0337\x1B[24;1H\x1B[0;92;40m\xE2\x96\x93\xE2\x96\x93\x1B[0m\0338"
            // The new window has one row more: model row 24 is window row 25.
            "\x1B[0m\x1B[H\x1B[2J"
            "\x1B[25;1H\x1B[0;92;40m\xE2\x96\x93\xE2\x96\x93\x1B[0m"
            "\x1B[26;1H\x1B[0mhello, world\x1B[0m"
            "\x1B[26;12H");
}

// The end of the run leaves the cursor at the start of an empty row below
// everything shown; the same bytes are what a signal ending writes.
TEST(TerminalWindow, EndingLeavesTheCursorBelowEverything) {
  const std::string printing = "\0337\x1B[30;1H\x1B[0mPrinting\x1B[0m\0338";
  const struct {
    const char* ending;
    std::function<void(Console&)> writes;
    std::string bytes;
    std::string endingBeforeFinish;
  } cases[] = {
      {"after a prompt",
       [](Console& c) {
         c.moveCursor(Row{25}, Column{1});
         c.printText("Name: ");
       },
       "\x1B[30;1HName: \r\n", "\r\n"},
      {"on the status row",
       [](Console& c) {
         c.moveCursor(Row{25}, Column{1});
         c.writeAt("Printing", Row{25}, Column{1}, Attribute{7});
       },
       "\x1B[30;1H" + printing + "\r\n", "\r\n"},
      {"above the status row",
       [](Console& c) {
         c.moveCursor(Row{24}, Column{1});
         c.writeAt("Printing", Row{25}, Column{1}, Attribute{7});
       },
       "\x1B[29;1H" + printing + "\x1B[30;1H\r\n", "\x1B[30;1H\r\n"},
      {"on an empty row already",
       [](Console& c) {
         c.moveCursor(Row{25}, Column{1});
         c.printLine("done");
       },
       "\x1B[30;1Hdone\r\n", ""},
  };
  for (const auto& c : cases) {
    std::string ending = "(never told)";
    const std::string bytes = sentBytes(
        [&](int fd) {
          auto display = std::make_unique<TerminalDisplay>(fd, WindowSize{30, 80});
          display->setEndingListener([&](const std::string& b) { ending = b; });
          return display;
        },
        [&](Console& console) {
          c.writes(console);
          EXPECT_EQ(ending, c.endingBeforeFinish == "" ? std::string("(never told)") : c.endingBeforeFinish)
              << c.ending;
          console.finish();
        });
    EXPECT_EQ(bytes, c.bytes) << c.ending;
  }
}

TEST(PlainTranscript, StatusRowIsOneLineAsTheRowShowsIt) {
  const std::string gauge = "\xE2\x96\x93\xE2\x96\x93\xE2\x96\x93";
  const std::string bytes = sentBytes(plain, [](Console& console) {
    console.moveCursor(Row{25}, Column{1});
    console.printText("Enter: ");
    console.writeAt("Printing", Row{25}, Column{1}, Attribute{7});
    console.writeAt("\xB2\xB2\xB2", Row{25}, Column{15}, Attribute{10});
    console.writeAt("Page: 3     ", Row{25}, Column{65}, Attribute{7});
    console.showStatusRow(Row{25});
    console.showStatusRow(Row{24});  // a blank row is an empty line
    console.printText("x");
    console.finish();
  });
  EXPECT_EQ(bytes, "Enter: \nPrinting      " + gauge + std::string(47, ' ') + "Page: 3\n\nx\n");
}

TEST(PlainTranscript, AsciiForATerminalWhoseLocaleIsNotUtf8) {
  const std::string bytes = sentBytes([](int fd) { return std::make_unique<PlainDisplay>(fd, Charset::ascii); },
                                      [](Console& console) {
                                        console.printLine("\xC4\xC4\xDA\xB0\xB2\x1B");
                                        console.printLine("caf\xC3\xA9 \xE6\x97\xA5");  // a typed name
                                      });
  EXPECT_EQ(bytes, "--+.#?\ncaf? ??\n");
}

}  // namespace
}  // namespace folix
