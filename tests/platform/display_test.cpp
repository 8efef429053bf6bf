/*
 * Compares the exact bytes that PlainDisplay and TerminalDisplay send when a Console writes to
 * them. The helper builds a display on the write end of a pipe, lets the test's lambda use the
 * console, and then collects what arrived at the read end. The plain display is expected to pass
 * on only the text stream, as UTF-8 with LF line ends, while the terminal display also sends
 * cursor moves, colours and the bell as escape sequences.
 */
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/plain_display.h"
#include "platform/terminal_display.h"
#include "support/test_platform.h"

namespace folix {
namespace {

// Runs writes against a display on a pipe and gives back the bytes it sent.
template <typename MakeDisplay, typename Writes>
std::string sentBytes(MakeDisplay make, Writes writes) {
  int fds[2];
  // No test expects this text, so a failed pipe shows up as a failed comparison.
  if (::pipe(fds) != 0) return "pipe failed";
  {
    // The scope destroys the display before the pipe is read, so bytes sent on destruction count
    // too. Reading starts only after the writes, so the output must fit in the pipe's buffer or
    // the write would block.
    auto display = make(fds[1]);
    testing::ScriptedKeyboard keyboard;
    Console console(*display, keyboard);
    writes(console);
  }
  ::close(fds[1]);
  // The read loop ends because the write end is closed; with it open, read would wait for more.
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return bytes;
}

auto plain = [](int fd) { return std::make_unique<PlainDisplay>(fd); };
// The second argument is the window height. The model's 25 rows sit at the bottom of the window,
// so a row r is drawn in window row r - 25 + height.
auto terminal = [](int fd) { return std::make_unique<TerminalDisplay>(fd, 30); };

TEST(PlainTranscript, LineEndsAreLfAndNothingButTheStreamIsWritten) {
  const std::string bytes = sentBytes(plain, [](Console& console) {
    console.moveCursor(25, 1);
    console.printLine("");
    console.printLine(std::string(3, '\xC4'));
    console.printText("You will need ");
    console.printNumber(2, false);
    console.printLine("sheets of paper.");
    console.writeAt("Analyzing", 20, 1, 7);
    console.beep();
    console.printText("caf\xC3\xA9 ");  // a typed name is UTF-8 and passes unchanged
    console.printLine("\xB0\xB2");
  });
  // The cursor move, the cell write and the bell leave no bytes. Code page 437 bytes become UTF-8:
  // 0xC4 turns into E2 94 80.
  EXPECT_EQ(bytes, "\n\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\nYou will need 2 sheets of paper.\n"
                   "caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x93\n");
}

TEST(PlainTranscript, ControlBytesInANameCannotReachTheTerminal) {
  const std::string bytes =
      sentBytes(plain, [](Console& console) { console.printLine("a\x1B[2Jb\x07"); });
  EXPECT_EQ(bytes.find('\x1B'), std::string::npos);
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  // Both control bytes come out as the symbols code page 437 shows for them, an arrow and a
  // bullet, so "[2J" is left as ordinary text.
  EXPECT_EQ(bytes, "a\xE2\x86\x90[2Jb\xE2\x80\xA2\n");
}

TEST(TerminalMirror, CellWritesSaveMoveColourAndRestore) {
  const std::string bytes =
      sentBytes(terminal, [](Console& console) { console.writeAt("\xB2\xB2", 20, 15, 10); });
  // Model row 20 is window row 25 of a 30-row window.
  EXPECT_EQ(bytes, "\x1B" "7\x1B[25;15H\x1B[0;92;40m\xE2\x96\x93\xE2\x96\x93\x1B[0m\x1B" "8");
}

TEST(TerminalMirror, StreamCursorMovesBellAndWraps) {
  const std::string bytes = sentBytes(terminal, [](Console& console) {
    console.moveCursor(25, 1);
    console.printLine("ok");
    console.beep();
    console.printText(std::string(81, 'w'));
  });
  // The wrap after 80 characters is sent as an explicit line end, which keeps a wider window in
  // step with the 80-column model.
  EXPECT_EQ(bytes, "\x1B[30;1Hok\r\n\a" + std::string(80, 'w') + "\r\nw");
}

TEST(TerminalMirror, ColoursOfTheAttributesInUse) {
  // The low four bits give the foreground, the next three the background and the top bit blinking.
  // 0x9F is blink, background 1 and foreground 15: 5, 44 and 97. The PC numbers swap red and blue
  // against the terminal's, so background 4 in 0x4E becomes 41. Attribute 7 is sent as a plain
  // reset.
  const struct {
    std::uint8_t attr;
    const char* sequence;
  } cases[] = {
      {6, "\x1B[0;33;40m"},  {7, "\x1B[0m"},          {10, "\x1B[0;92;40m"},
      {14, "\x1B[0;93;40m"}, {15, "\x1B[0;97;40m"},   {0x9F, "\x1B[0;5;97;44m"}, {0x4E, "\x1B[0;93;41m"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalDisplay::colourSequence(c.attr), c.sequence) << int(c.attr);
}

TEST(TerminalMirror, RowsAboveAShortWindowAreNotDrawn) {
  const std::string bytes = sentBytes([](int fd) { return std::make_unique<TerminalDisplay>(fd, 10); },
                                      [](Console& console) {
                                        console.writeAt("hidden", 5, 1, 15);
                                        console.writeAt("shown", 20, 1, 15);
                                      });
  // With 10 window rows, model row 5 would be row -10 and sends nothing, not even a cursor save;
  // row 20 becomes row 5.
  EXPECT_EQ(bytes, "\x1B" "7\x1B[5;1H\x1B[0;97;40mshown\x1B[0m\x1B" "8");
}

}  // namespace
}  // namespace folix
