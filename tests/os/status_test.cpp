#include "os/status.h"

#include <sstream>

#include <gtest/gtest.h>

namespace folix {
namespace {

TEST(Status, HoldsTheNumberAndWhatFailed) {
  const struct {
    Status status;
    bool ok;
    const char* text;
  } cases[] = {
      {Status{}, true, "ok"},
      {Status(ErrorNumber::none, Operation::write, 2), true, "ok"},
      {Status(ErrorNumber::shortWrite, Operation::write, 2), false, "write on channel 2: error 61"},
      {Status(ErrorNumber::fileNotFound, Operation::open, 1), false, "open on channel 1: error 53"},
      {Status(ErrorNumber::shortRead, Operation::read, 1), false, "read on channel 1: error 62"},
      {Status(ErrorNumber::badChannel, Operation::length, 9), false, "length on channel 9: error 52"},
      {Status(ErrorNumber::badChannel, Operation::close, 3), false, "close on channel 3: error 52"},
      {Status(ErrorNumber::deviceIoError, Operation::console), false, "console write: error 57"},
      {Status(ErrorNumber{-3}, Operation::none), false, "operation: error -3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.ok(), c.ok) << c.text;
    EXPECT_EQ(c.status.describe(), c.text);
    std::ostringstream shown;
    shown << c.status;
    EXPECT_EQ(shown.str(), c.text);
  }
  std::ostringstream number;
  number << ErrorNumber::outOfPaper;
  EXPECT_EQ(number.str(), "27");
}

// Neither an abandoned job nor a refused one is a success, and neither is
// a failure of anything: no number, words of their own.
TEST(Status, AbandonedAndRefusedAreNoSuccessAndNoFailure) {
  const Status abandoned = Status::abandoned("the second pass was not printed");
  const Status refused = Status::refused("out.prn is the file being printed");
  EXPECT_FALSE(abandoned.ok());
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(abandoned.isAbandoned());
  EXPECT_FALSE(abandoned.isRefused());
  EXPECT_TRUE(refused.isRefused());
  EXPECT_FALSE(refused.isAbandoned());
  EXPECT_EQ(refused.number(), ErrorNumber::none);
  EXPECT_EQ(abandoned.describe(), "abandoned: the second pass was not printed");
  EXPECT_EQ(refused.describe(), "refused: out.prn is the file being printed");
  EXPECT_EQ(Status::refused().describe(), "refused");
  EXPECT_NE(Status::refused("x"), Status::abandoned("x"));
}

}  // namespace
}  // namespace folix
