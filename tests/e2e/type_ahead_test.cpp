// Keys typed ahead in a real terminal (tmux): an Enter typed with the output
// name, before the reinsert prompt could show, must not send the second
// pass; a key typed with it must not end the error report unread. Typed in
// one go with the answer, they reach the program before it has printed
// anything.
#include <gtest/gtest.h>

#include <memory>

#include "expected_stream.h"
#include "five_pages.h"
#include "screen_texts.h"
#include "tmux_session.h"

namespace folix::testing {
namespace {

const std::string kReset = {'\x1B', 'E'};

std::string firstPass() {
  const auto sides = expectedSides(8, false);
  return expectedSetUp(false, false, false) + sidesOf({sides[0], sides[1]});
}

std::string twoPassBooklet() { return expectedSetUp(false, false, false) + sidesOf(expectedSides(8, false)) + kReset; }

class TypeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = TmuxSession::unavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
    dir.write("notes.txt", fivePageText());
  }

  std::unique_ptr<TmuxSession> start(const std::string& prefix) {
    auto s = std::make_unique<TmuxSession>(
        dir.path(), prefix + shellQuoted(FOLIX_BINARY) + " " + shellQuoted("notes.txt") + " " + shellQuoted("/A"));
    if (s->startError().empty()) {
      EXPECT_TRUE(s->waitForText(kAlternatePrompt)) << screenText(s->capture());
    }
    return s;
  }

  TempDir dir;
};

TEST_F(TypeAhead, AnEnterTypedWithTheOutputNameDoesNotSendTheSecondPass) {
  // On a terminal that draws the screen, and on one that knows no escape
  // sequences, whose own line mode takes the keys.
  for (const std::string prefix : {"", "env TERM=dumb "}) {
    SCOPED_TRACE(prefix.empty() ? "tmux-256color" : prefix);
    const auto s = start(prefix);
    ASSERT_EQ(s->startError(), "");
    s->type("out.prn\r\r");
    ASSERT_TRUE(s->waitForText(kReinsert)) << screenText(s->capture());
    EXPECT_FALSE(s->waitForExit(1).has_value()) << "the job waits at the prompt\n" << screenText(s->capture());
    EXPECT_EQ(dir.read("out.prn"), firstPass()) << "the second pass waits";
    s->press("Enter");
    ASSERT_EQ(s->waitForExit(), 0) << screenText(s->capture());
    EXPECT_EQ(dir.read("out.prn"), twoPassBooklet());
  }
}

TEST_F(TypeAhead, AKeyTypedWithTheOutputNameDoesNotEndTheErrorReport) {
  const auto s = start("");
  ASSERT_EQ(s->startError(), "");
  s->type("nofolder/out.prn\rx");
  ASSERT_TRUE(s->waitForText("Press any key to exit.")) << screenText(s->capture());
  EXPECT_FALSE(s->waitForExit(1).has_value()) << "the report waits for its key\n" << screenText(s->capture());
  s->type("k");
  EXPECT_EQ(s->waitForExit(), 1) << screenText(s->capture());
}

}  // namespace
}  // namespace folix::testing
