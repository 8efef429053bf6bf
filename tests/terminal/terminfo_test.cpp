// What the program takes from the terminfo database: which terminals get
// the screen, their colours, bold and blink, and the keys their entries
// name. The entries are those of Debian's ncurses-base (and one of the
// test's own), as infocmp shows them.
#include "terminal/terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/private_terminfo.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

bool hasKey(const TerminalAbilities& can, const std::string& bytes, int k) {
  return std::find(can.keys.begin(), can.keys.end(), EntryKey{bytes, k}) != can.keys.end();
}

TEST(Terminfo, TerminalsThatGetTheScreen) {
  const struct {
    const char* term;
    bool screen;
  } cases[] = {
      {nullptr, false},        {"", false},     {"dumb", false}, {"no-such-terminal", false},
      {"vt52", false},  // cursor addressing of its own (ESC Y)
      {"vt100", true},         {"xterm", true}, {"linux", true}, {"screen-256color", true},
      {"tmux-256color", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalAbilities(c.term).has_value(), c.screen) << (c.term != nullptr ? c.term : "(unset)");
  }
}

TEST(Terminfo, ColoursBoldAndBlinkAsTheEntrySays) {
  const struct {
    const char* term;
    int colours;
    bool bold;
    bool blink;
  } cases[] = {
      {"vt100", 0, true, true}, {"xterm", 8, true, true}, {"linux", 8, true, true}, {"xterm-256color", 256, true, true},
      {"ansi", 8, true, true},
  };
  for (const auto& c : cases) {
    const auto can = terminalAbilities(c.term);
    ASSERT_TRUE(can.has_value()) << c.term;
    EXPECT_EQ(can->colours, c.colours) << c.term;
    EXPECT_EQ(can->bold, c.bold) << c.term;
    EXPECT_EQ(can->blink, c.blink) << c.term;
  }
}

TEST(Terminfo, KeysAsTheEntryNamesThem) {
  const auto vt100 = terminalAbilities("vt100");
  ASSERT_TRUE(vt100.has_value());
  EXPECT_TRUE(hasKey(*vt100, "\x1bOA", key::up));
  EXPECT_TRUE(hasKey(*vt100, "\x1bOD", key::left));
  const auto xterm = terminalAbilities("xterm");
  ASSERT_TRUE(xterm.has_value());
  EXPECT_TRUE(hasKey(*xterm, "\x1bOH", key::home));
  EXPECT_TRUE(hasKey(*xterm, "\x1bOF", key::end));
  EXPECT_TRUE(hasKey(*xterm, "\x1b[3~", key::del));
  EXPECT_TRUE(hasKey(*xterm, "\x1bOP", key::f1));
}

TEST(Terminfo, AnEntryOfTheTestsOwn) {
  testing::TempDir dir;
  if (const std::string why = testing::compileKeysEntry(dir.path()); !why.empty()) GTEST_SKIP() << why;
  testing::ScopedEnvironment env;
  env.set("TERMINFO", dir.path());
  const auto can = terminalAbilities(testing::kKeysTerminal);
  ASSERT_TRUE(can.has_value());
  EXPECT_EQ(can->colours, 8);
  EXPECT_FALSE(can->bold);
  EXPECT_FALSE(can->blink);
  EXPECT_TRUE(hasKey(*can, "\x1b#l", key::left));
  EXPECT_TRUE(hasKey(*can, "\x1b#h", key::home));
  EXPECT_TRUE(hasKey(*can, "\x1b#x", key::del));
}

}  // namespace
}  // namespace folix
