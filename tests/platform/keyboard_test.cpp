/*
 * Feeds raw bytes through a pipe to the two keyboards that read a file descriptor, and checks the
 * keys and lines they return. TerminalKeyboard has to recognise escape sequences, while
 * StreamKeyboard takes bytes as keys or hands out whole lines. The state of the pipe's writer
 * matters: an empty pipe with an open writer means no key yet, and a closed writer means the end
 * of input once the bytes are used up.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/stream_keyboard.h"
#include "platform/terminal_keyboard.h"

namespace folix {
namespace {

// A pipe whose read end stands in for standard input.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    // The assertion macros that return cannot be used in a constructor, so a failure is thrown and
    // the test framework reports it.
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    ::close(read_);
    closeWriter();
  }
  // A failed assertion leaves only this method; the calling test goes on.
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (write_ >= 0) ::close(write_);
    // Marks the end as closed, so the destructor does not close the same number again after a test
    // has already done so.
    write_ = -1;
  }
  // The Pipe keeps ownership of the descriptor. The tests declare it before the keyboard, so the
  // keyboard is destroyed first.
  int reader() const { return read_; }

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
  // Several byte forms lead to one key because terminals differ. A modifier is ignored, as in
  // "\x1B[1;5D" for Left, and a complete but unknown sequence gives no key. The byte 0xE9 must
  // come back as 233, not as a negative number.
  const struct {
    const char* bytes;
    int key;
  } cases[] = {
      {"\r", key::enter},         {"\n", key::enter},          {"\x7F", key::backspace},
      {"\x08", key::backspace},   {"a", 'a'},                  {"\xE9", 0xE9},
      {"\x1BOP", key::f1},        {"\x1B[11~", key::f1},       {"\x1B[[A", key::f1},
      {"\x1BOS", -62},            {"\x1B[15~", -63},           {"\x1B[17~", -64},
      {"\x1B[21~", key::f10},     {"\x1B[23~", key::f11},      {"\x1B[24~", key::f12},
      {"\x1B[A", key::up},        {"\x1B[B", key::down},       {"\x1B[C", key::right},
      {"\x1B[D", key::left},      {"\x1BOA", key::up},         {"\x1B[1;5D", key::left},
      {"\x1B[H", key::home},      {"\x1B[F", key::end},        {"\x1B[1~", key::home},
      {"\x1B[4~", key::end},      {"\x1B[5~", key::pageUp},    {"\x1B[6~", key::pageDown},
      {"\x1B[2~", key::insert},   {"\x1B[3~", key::del},       {"\x1B[200~", key::none},
      {"\x1B[99Z", key::none},    {"\x1Bx", key::none},
  };
  for (const auto& c : cases) {
    Pipe input;
    TerminalKeyboard keyboard(input.reader());
    // The added z must be the very next key, which shows that a sequence is consumed whole and no
    // further.
    input.send(std::string(c.bytes) + "z");
    // Skipping the first byte keeps the escape character out of the message.
    EXPECT_EQ(keyboard.readKey(), c.key) << c.bytes + 1;
    EXPECT_EQ(keyboard.readKey(), 'z') << "nothing of the sequence leaks: " << c.bytes + 1;
  }
}

TEST(TerminalKeys, LoneEscapeIsToldFromASequenceByAWait) {
  Pipe input;
  TerminalKeyboard keyboard(input.reader());
  input.send("\x1B");
  EXPECT_EQ(keyboard.readKey(), key::escape);
  // The second escape cannot continue the first, so the first is the Escape key and the second
  // must be kept as the start of Up.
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
  // The end is reported again on a further read, so a loop that waits for Escape cannot hang.
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

TEST(StreamKeys, BytesAreKeysAndLineEndsAreEnter) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  // "\r\n" is one Enter, but "\n\r" is two. After the lone carriage return the keyboard meets
  // 0x1B, which must not be lost: it is the sixth key.
  input.send("a\r\nb\n\r\x1B");
  input.closeWriter();
  EXPECT_EQ(keysOf(keyboard, 6),
            (std::vector<int>{'a', key::enter, 'b', key::enter, key::enter, key::escape}));
  EXPECT_EQ(keyboard.readKey(), key::escape) << "the end of input answers Escape";
  EXPECT_TRUE(keyboard.atEnd());
}

TEST(StreamKeys, NoByteYetIsNoKey) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  EXPECT_EQ(keyboard.readKey(), key::none);
  EXPECT_FALSE(keyboard.atEnd());
}

TEST(StreamKeys, LinesDropTheirCarriageReturnAndAreCutAt127) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  // Blanks at both ends stay. Of the 130 x's the last three are dropped instead of turning up as
  // the next line, and "last" counts as a line without a line end.
  input.send("notes.txt\r\n  two  \n" + std::string(130, 'x') + "\nlast");
  input.closeWriter();
  EXPECT_EQ(keyboard.readLineText(), TextValue("notes.txt"));
  EXPECT_EQ(keyboard.readLineText(), TextValue("  two  "));
  EXPECT_EQ(keyboard.readLineText(), TextValue(127, 'x'));
  EXPECT_EQ(keyboard.readLineText(), TextValue("last"));
  EXPECT_EQ(keyboard.readLineText(), std::nullopt);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

TEST(StreamKeys, EnterAfterALineIsTheNextByte) {
  Pipe input;
  StreamKeyboard keyboard(input.reader());
  input.send("out.prn\r\n\r\n");
  input.closeWriter();
  EXPECT_EQ(keyboard.readLineText(), TextValue("out.prn"));
  // Reading the line must take its whole "\r\n". A line feed left behind would already answer as
  // Enter, and the next key would be another Enter instead of Escape.
  EXPECT_EQ(keyboard.readKey(), key::enter);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

TEST(StreamKeys, EmptyInputEndsAtOnce) {
  Pipe input;
  input.closeWriter();
  StreamKeyboard keyboard(input.reader());
  // The end of input is told apart from an empty line by having no value.
  EXPECT_EQ(keyboard.readLineText(), std::nullopt);
  EXPECT_EQ(keyboard.readKey(), key::escape);
}

}  // namespace
}  // namespace folix
