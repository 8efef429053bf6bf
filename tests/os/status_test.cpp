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

}  // namespace
}  // namespace folix
