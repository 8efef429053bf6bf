// The input over a system that fails where the test says: the faults a real
// disk gives only now and then.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "os/input_file.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;

class InputFileFaults : public ::testing::Test {
 protected:
  InputFileFaults() : cwd(dir.path()) {}

  TextValue readAll(std::int64_t length, Status& status) {
    TextValue buffer(static_cast<std::size_t>(length), '.');
    std::int64_t delivered = 0;
    status = input.readAt(1, buffer, delivered);
    buffer.resize(static_cast<std::size_t>(delivered));
    return buffer;
  }

  testing::TempDir dir;
  testing::ScopedWorkingDir cwd;
  testing::FaultySystem system;
  InputFile input{system};
};

// Reads that move a few bytes at a time, and calls interrupted by a signal,
// still move every byte once and in order.
TEST_F(InputFileFaults, ShortAndInterruptedReadsAreCarriedOn) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  dir.write("in.txt", text);
  system.readPiece = 5;
  system.fail(Call::open, EINTR, "in.txt");
  system.fail(Call::read, EINTR, "in.txt", 2, 2);
  ASSERT_TRUE(input.open("in.txt").ok());

  Status read;
  EXPECT_EQ(readAll(36, read), text);
  EXPECT_TRUE(read.ok()) << read;
  EXPECT_EQ(system.calls(Call::read), 36 / 5 + 1 + 2);
  // An interrupted close has freed the descriptor all the same.
  system.fail(Call::close, EINTR, "in.txt");
  EXPECT_TRUE(input.close().ok());
  EXPECT_FALSE(input.isOpen());
}

// A read that fails partway keeps the bytes delivered before it.
TEST_F(InputFileFaults, ReadFailingPartwayGivesWhatArrived) {
  dir.write("in.txt", "abcdefghij");
  ASSERT_TRUE(input.open("in.txt").ok());
  system.readPiece = 4;
  system.fail(Call::read, EIO, "in.txt", 1);
  Status read;
  EXPECT_EQ(readAll(10, read), "abcd");
  EXPECT_EQ(read, Status(ErrorNumber::deviceIoError, Operation::read, inputChannel));
}

// The length of a file whose status cannot be read is 0, with the failure;
// a close that fails closes the file all the same.
TEST_F(InputFileFaults, LengthAndCloseFailures) {
  dir.write("a.txt", "abc");
  ASSERT_TRUE(input.open("a.txt").ok());

  system.fail(Call::statOpen, EIO, "a.txt");
  std::int64_t length = -1;
  EXPECT_EQ(input.length(length), Status(ErrorNumber::deviceIoError, Operation::length, inputChannel));
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(input.length(length).ok());
  EXPECT_EQ(length, 3);

  system.fail(Call::close, EIO, "a.txt");
  EXPECT_EQ(input.close(), Status(ErrorNumber::deviceIoError, Operation::close, inputChannel));
  EXPECT_FALSE(input.isOpen());
  EXPECT_TRUE(input.open("a.txt").ok());
  EXPECT_TRUE(input.close().ok());
  EXPECT_FALSE(input.isOpen());
}

// An open that the system refuses gives the number of that refusal.
TEST_F(InputFileFaults, RefusedOpens) {
  dir.write("a.txt", "abc");
  system.fail(Call::open, EMFILE, "", 0, -1);
  EXPECT_EQ(input.open("a.txt"), Status(ErrorNumber::tooManyFiles, Operation::open, inputChannel));
  EXPECT_FALSE(input.isOpen());
  EXPECT_EQ(dir.read("a.txt"), "abc");
}

// A file that vanishes between the length and the read reads as ended:
// the bytes already gone are a short read, not a failure.
TEST_F(InputFileFaults, FileShrinkingBetweenLengthAndRead) {
  dir.write("in.txt", "abcdefghij");
  ASSERT_TRUE(input.open("in.txt").ok());
  std::int64_t length = 0;
  ASSERT_TRUE(input.length(length).ok());
  system.beforeCall = [&](Call call, const std::string&) {
    if (call == Call::read) dir.write("in.txt", "abc");
  };
  Status read;
  EXPECT_EQ(readAll(length, read), "abc");
  EXPECT_EQ(read, Status(ErrorNumber::shortRead, Operation::read, inputChannel));
}

}  // namespace
}  // namespace folix
