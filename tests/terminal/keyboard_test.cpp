#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/keyboard.h"
#include "terminal/stream_keyboard.h"
#include "terminal/terminal_keyboard.h"

namespace folix {
namespace {

// A pipe whose read end stands in for standard input.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    closeReader();
    closeWriter();
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }
  void closeReader() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
  }
  int reader() const { return read_; }
  int writer() const { return write_; }

 private:
  int read_ = -1;
  int write_ = -1;
};

std::vector<int> keysOf(Keyboard& keyboard, std::size_t count) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < count; ++i) keys.push_back(keyboard.readKey());
  return keys;
}

TEST(TerminalKeys, DecodeTheKeyTable) {
  const struct {
    const char* bytes;
    int key;
  } cases[] = {
      {"\r", key::enter},
      {"\n", key::enter},
      {"\x7F", key::backspace},
      {"\x08", key::backspace},
      {"a", 'a'},
      {"\xE9", 0xE9},
      {"\x1BOP", key::f1},
      {"\x1B[11~", key::f1},
      {"\x1B[[A", key::f1},
      {"\x1BOS", -62},
      {"\x1B[15~", -63},
      {"\x1B[17~", -64},
      {"\x1B[21~", key::f10},
      {"\x1B[23~", key::f11},
      {"\x1B[24~", key::f12},
      {"\x1B[A", key::up},
      {"\x1B[B", key::down},
      {"\x1B[C", key::right},
      {"\x1B[D", key::left},
      {"\x1BOA", key::up},
      {"\x1B[1;5D", key::left},
      {"\x1B[H", key::home},
      {"\x1B[F", key::end},
      {"\x1B[1~", key::home},
      {"\x1B[4~", key::end},
      {"\x1B[5~", key::pageUp},
      {"\x1B[6~", key::pageDown},
      {"\x1B[2~", key::insert},
      {"\x1B[3~", key::del},
      {"\x1B[200~", key::none},
      {"\x1B[99Z", key::none},
      {"\x1Bx", key::none},
  };
  for (const auto& c : cases) {
    Pipe input;
    TerminalKeyboard keyboard(input.reader());
    input.send(std::string(c.bytes) + "z");
    EXPECT_EQ(keyboard.readKey(), c.key) << c.bytes + 1;
    EXPECT_EQ(keyboard.readKey(), 'z') << "nothing of the sequence leaks: " << c.bytes + 1;
  }
}

// Keys as a terminal's entry names them (here ESC # and a letter, which no
// ANSI table has) come besides the common ones, and the entry wins where
// both name the same bytes.
TEST(TerminalKeys, TheEntrysKeysBesidesTheCommonOnes) {
  const std::vector<EntryKey> entry = {
      {"\x1B#l", key::left}, {"\x1B#h", key::home}, {"\x1B[5~", key::del}, {"\x1BOw", key::end}};
  const struct {
    const char* bytes;
    int key;
  } cases[] = {
      {"\x1B#l", key::left},      {"\x1B#h", key::home}, {"\x1B[5~", key::del},
      {"\x1BOw", key::end},       {"\x1B[A", key::up},   {"\x1BOB", key::down},
      {"\x1B[6~", key::pageDown}, {"\x1B#q", key::none},  // begins as one of the entry's, then is none
      {"\x1B#", key::none},                               // cut short
  };
  for (const auto& c : cases) {
    Pipe input;
    TerminalKeyboard keyboard(input.reader(), entry);
    input.send(c.bytes);
    EXPECT_EQ(keyboard.readKey(), c.key) << c.bytes + 1;
    input.send("z");
    EXPECT_EQ(keyboard.readKey(), 'z') << "nothing of the sequence leaks: " << c.bytes + 1;
  }
  Pipe input;
  TerminalKeyboard keyboard(input.reader(), entry);
  input.send("\x1B");
  EXPECT_EQ(keyboard.readKey(), key::escape) << "a lone Escape is still one";
}

TEST(TerminalKeys, LoneEscapeIsToldFromASequenceByAWait) {
  Pipe input;
  TerminalKeyboard keyboard(input.reader());
  input.send("\x1B");
  EXPECT_EQ(keyboard.readKey(), key::escape);
  input.send("\x1B\x1B[A");
  EXPECT_EQ(keysOf(keyboard, 2), (std::vector<int>{key::escape, key::up}));
}

TEST(TerminalKeys, NoKeyGivesZeroAndAHangUpGivesEscape) {
  Pipe input;
  TerminalKeyboard keyboard(input.reader());
  EXPECT_EQ(keyboard.readKey(), key::none);
  EXPECT_FALSE(keyboard.atEnd());
  input.closeWriter();
  EXPECT_EQ(keyboard.readKey(), key::escape);
  EXPECT_TRUE(keyboard.atEnd());
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

// A terminal of its own, raw as the program sets its keyboard, so that each
// byte typed is there to read at once.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    termios mode{};
    if (slave_ < 0 || ::tcgetattr(slave_, &mode) != 0) return;
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
  }
  ~Pty() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool opened() const { return slave_ >= 0; }
  int terminal() const { return slave_; }
  // Types bytes and waits until the terminal has them to read.
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int waiting = 0;
    for (int tries = 0; tries < 200 && waiting < static_cast<int>(bytes.size()); ++tries) {
      ::ioctl(slave_, FIONREAD, &waiting);
      if (waiting < static_cast<int>(bytes.size())) ::usleep(5000);
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Keys typed ahead of a prompt go, both those the keyboard read already and
// those still in the terminal's queue; a key typed after the drop is read.
TEST(TerminalKeys, KeysTypedAheadAreDroppedAndLaterOnesRead) {
  Pty pty;
  ASSERT_TRUE(pty.opened());
  TerminalKeyboard keyboard(pty.terminal());
  pty.type("a\r\r");
  EXPECT_EQ(keyboard.readKey(), 'a');
  pty.type("bc");
  keyboard.discardTypedAhead();
  EXPECT_EQ(keyboard.readKey(), key::none) << "the Enters read with the a, and b and c, are gone";
  pty.type("\r");
  EXPECT_EQ(keyboard.readKey(), key::enter);
  EXPECT_EQ(keyboard.readKey(), key::none);
}

// A stream's bytes are the answers of a script, in order: none is dropped.
TEST(StreamKeys, KeysAheadOfAPromptAreKept) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("a\rb");
  EXPECT_EQ(keyboard.readKey(), 'a');
  keyboard.discardTypedAhead();
  EXPECT_EQ(keysOf(keyboard, 2), (std::vector<int>{key::enter, 'b'}));
}

TEST(StreamKeys, BytesAreKeysAndLineEndsAreEnter) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("a\r\nb\n\r\x1B");
  input.closeWriter();
  EXPECT_EQ(keysOf(keyboard, 6), (std::vector<int>{'a', key::enter, 'b', key::enter, key::enter, key::escape}));
  EXPECT_EQ(keyboard.readKey(), key::escape) << "the end of input answers Escape";
  EXPECT_TRUE(keyboard.atEnd());
}

TEST(StreamKeys, NoByteYetIsNoKey) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  EXPECT_EQ(keyboard.readKey(), key::none);
  EXPECT_FALSE(keyboard.atEnd());
}

TEST(StreamKeys, LinesDropTheirCarriageReturnAndAreRefusedPast4095Bytes) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("notes.txt\r\n  two  \n" + std::string(4095, 'x') + "\n" + std::string(4096, 'y') + "\r\n" +
             std::string(9000, 'z') + "\nlast");
  input.closeWriter();
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"notes.txt", false}));
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"  two  ", false}));
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{std::string(4095, 'x'), false})) << "the longest answer is taken";
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{std::string(4095, 'y'), true})) << "one byte more is too long";
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{std::string(4095, 'z'), true}));
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"last", false})) << "the rest of a long line is dropped, no more";
  EXPECT_EQ(keyboard.readLineText(), std::nullopt);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

TEST(StreamKeys, CarriageReturnLineFeedAndBothEachEndALine) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<TextValue> lines;
  } cases[] = {
      {"line feeds", "one\ntwo\n", {"one", "two"}},
      {"carriage returns alone", "one\rtwo\r", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"mixed", "one\rtwo\r\nthree\nfour", {"one", "two", "three", "four"}},
      {"LF CR is two ends", "one\n\rtwo\n", {"one", "", "two"}},
      {"CR CR is two ends", "one\r\rtwo\r", {"one", "", "two"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
  };
  for (const auto& c : cases) {
    Pipe input;
    StreamKeyboard keyboard(input.reader());
    input.send(c.bytes);
    input.closeWriter();
    std::vector<TextValue> lines;
    while (auto line = keyboard.readLineText()) lines.push_back(line->text);
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(StreamKeys, CrLfSplitAcrossTwoReadsIsOneEnd) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("notes.txt\r");
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"notes.txt", false}))
      << "a CR ends the answer without waiting for more";
  input.send("\nout.prn\r");
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"out.prn", false}));
  input.send("\n");
  input.closeWriter();
  EXPECT_EQ(keyboard.readKey(), key::escape) << "the LF of the CR LF is no Enter";
}

TEST(StreamKeys, AnEndlessLineIsReadAndDroppedInBoundedMemory) {
  // 256 MiB without a line end, then a line: with a memory limit well
  // below that, only a reader that keeps no more than the longest answer
  // gets to the second line.
  constexpr std::size_t kEndless = std::size_t{256} << 20;
  Pipe input;
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(results[0]);
    // 128 MiB more than is mapped already: under the sanitizers that is a
    // great deal, all of it reserved before the line is read.
    std::size_t mappedPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%zu", &mappedPages) != 1) mappedPages = 0;
      std::fclose(statm);
    }
    const rlim_t room = mappedPages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (std::size_t{128} << 20);
    const rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    StreamKeyboard keyboard(input.reader());
    std::string got;
    try {
      const auto first = keyboard.readLineText();
      const auto second = keyboard.readLineText();
      const auto shown = [](const std::optional<TypedLine>& line) {
        return line ? line->text + (line->tooLong ? " (too long)" : "") : std::string("?");
      };
      got = shown(first) + "|" + shown(second);
    } catch (const std::bad_alloc&) {
      got = "out of memory";
    }
    const bool sent = ::write(results[1], got.data(), got.size()) == static_cast<ssize_t>(got.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(results[1]);
  // A reader that gave up must fail the writes, not leave them waiting.
  input.closeReader();
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::string bytes(1 << 20, 'x');
  for (std::size_t sent = 0; sent <= kEndless; sent += bytes.size()) {
    if (sent == kEndless) bytes = "\nnotes.txt\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(input.writer(), bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done < bytes.size()) break;
  }
  input.closeWriter();
  std::signal(SIGPIPE, previous);
  std::string got;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(results[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(got, std::string(4095, 'x') + " (too long)|notes.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StreamKeys, EnterAfterALineIsTheNextByte) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("out.prn\r\n\r\n");
  input.closeWriter();
  EXPECT_EQ(keyboard.readLineText(), (TypedLine{"out.prn", false}));
  EXPECT_EQ(keyboard.readKey(), key::enter);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

TEST(StreamKeys, EmptyInputEndsAtOnce) {
  Pipe input;
  input.closeWriter();
  StreamKeyboard keyboard(input.reader());
  EXPECT_EQ(keyboard.readLineText(), std::nullopt);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

}  // namespace
}  // namespace folix
