// The error report: the message of each number, on the line after it the
// cause in words, then the exit notice and its one key.
#include <string>

#include <gtest/gtest.h>

#include "job/job.h"
#include "job/reports.h"
#include "job_texts.h"
#include "support/test_machine.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

using testing::TestMachine;

using testing::captured::kExitNotice;

TEST(ErrorReport, MessagesForEachNumber) {
  const struct {
    std::int16_t number;
    const char* message;
  } cases[] = {
      {24, "Device timed out\r\n"},         {25, "Device Fault\r\n"},         {27, "Out of paper\r\n"},
      {53, "File NOTES.TXT not found\r\n"}, {71, "Disk drive not ready\r\n"}, {76, "Error number 76 \r\n"},
      {57, "Error number 57 \r\n"},         {-3, "Error number -3 \r\n"},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.keyboard.keys = {0, 'a'};
    Job job;
    job.inputName = "NOTES.TXT ";
    reportError(job, t.console, Status(ErrorNumber{c.number}, Operation::none, 0, "What went wrong"));
    EXPECT_EQ(t.display.transcript,
              std::string("\r\n*** Error ***\r\n\a") + c.message + "What went wrong\r\n" + kExitNotice)
        << c.number;
    EXPECT_EQ(t.keyboard.keyReads, 2) << "waits until a key comes";
  }
}

// Every report names a cause: a failure that came without words gets what
// its number means, and the name of the file of its channel.
TEST(ErrorReport, AFailureWithoutWordsIsNamedByItsNumberAndItsFile) {
  const struct {
    std::int16_t number;
    int channel;
    const char* cause;
  } cases[] = {
      {62, inputChannel, "The text changed after its analysis: NOTES.TXT"},
      {61, printerChannel, "A write did not complete: Out.Prn"},
      {75, printerChannel, "Access refused: Out.Prn"},
      {68, 0, "The device does not exist"},
      {57, 0, "An input or output operation failed"},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.keyboard.keys = {'a'};
    Job job;
    job.inputName = "NOTES.TXT ";
    job.options.outputName = "Out.Prn";
    reportError(job, t.console, Status(ErrorNumber{c.number}, Operation::none, c.channel));
    EXPECT_EQ(t.display.transcript, "\r\n*** Error ***\r\n\aError number " + std::to_string(c.number) + " \r\n" +
                                        c.cause + "\r\n" + kExitNotice)
        << c.number;
  }
}

TEST(ErrorReport, MissingInputIsNamedWithoutTrailingBlanks) {
  const struct {
    const char* inputName;
    const char* line;
  } cases[] = {
      {"NOTES.TXT ", "File NOTES.TXT not found\r\n"},
      {"NOTES.TXT   ", "File NOTES.TXT not found\r\n"},
      {"MY NOTES.TXT ", "File MY NOTES.TXT not found\r\n"},
      {"  notes.txt", "File   notes.txt not found\r\n"},
      {"docs\\notes.txt", "File docs\\notes.txt not found\r\n"},
      {"", "File  not found\r\n"},
  };
  for (const auto& c : cases) {
    TestMachine t;
    t.keyboard.keys = {'a'};
    Job job;
    job.inputName = c.inputName;
    reportError(job, t.console, Status(ErrorNumber{53}, Operation::open, inputChannel, "Gone"));
    EXPECT_EQ(t.display.transcript, std::string("\r\n*** Error ***\r\n\a") + c.line + "Gone\r\n" + kExitNotice)
        << "[" << c.inputName << "]";
  }
}

// A key typed before the notice (while the job printed, say) would end the
// run unread: it is dropped once the notice shows, and the key wait takes
// the next one.
TEST(ErrorReport, KeysTypedBeforeTheNoticeDoNotEndIt) {
  TestMachine t;
  t.keyboard.typedAhead = {'x', key::enter};
  t.keyboard.keys = {0, 'k'};
  std::string shownAtDiscard;
  t.keyboard.onDiscard = [&] { shownAtDiscard = t.display.transcript; };
  pressKeyToExit(t.console);
  EXPECT_EQ(shownAtDiscard, kExitNotice) << "dropped once the notice is out";
  EXPECT_EQ(t.keyboard.discards, 1);
  EXPECT_EQ(t.keyboard.keyReads, 2) << "the wait goes on to the key typed after the notice";
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST(ErrorReport, EndOfInputEndsTheKeyWait) {
  TestMachine t;
  Job job;
  pressKeyToExit(t.console);
  EXPECT_EQ(t.display.transcript, kExitNotice);
}

}  // namespace
}  // namespace folix
