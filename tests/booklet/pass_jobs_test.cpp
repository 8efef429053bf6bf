// Where the print run ends and begins the jobs of its passes: a pass is
// sent whole before its job ends, the reinsert prompt comes only after
// that, and Escape there begins no second job.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "booklet/print_run.h"
#include "booklet_fixture.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

using testing::BookletTest;

const std::string prompt = "Reinsert paper & press Enter";

// Notes each call with the form feeds (sides) sent so far and the last
// status row write before it.
class RecordingPassJobs final : public PassJobs {
 public:
  RecordingPassJobs(std::vector<std::string>& calls, const std::string& file, const testing::CaptureDisplay& display)
      : calls_(calls), file_(file), display_(display) {}

  Status passSent() override {
    note("sent");
    return failSent ? Status(ErrorNumber::deviceFault, Operation::close, printerChannel) : Status();
  }
  Status passBeginning() override {
    note("begin");
    return {};
  }

  bool failSent = false;

 private:
  void note(const std::string& what) {
    std::string stream;
    {
      std::FILE* f = std::fopen(file_.c_str(), "rb");
      char buffer[4096];
      std::size_t n = 0;
      while (f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) stream.append(buffer, n);
      if (f != nullptr) std::fclose(f);
    }
    const auto sides = std::count(stream.begin(), stream.end(), '\f');
    // The last write at the prompt's column, and whether the last gauge
    // write filled the bar.
    std::string promptState = "no prompt";
    for (auto w = display_.cellWrites.rbegin(); w != display_.cellWrites.rend(); ++w) {
      if (w->column != 45) continue;
      promptState = w->text == prompt ? "prompt shown" : w->text == std::string(28, ' ') ? "prompt erased" : "?";
      break;
    }
    std::string gauge = "no gauge";
    for (auto w = display_.cellWrites.rbegin(); w != display_.cellWrites.rend(); ++w) {
      if (w->column != 15 || w->text.find('\xB2') == std::string::npos) continue;
      gauge = w->text == std::string(25, '\xB2') ? "full gauge" : "part gauge";
      break;
    }
    calls_.push_back(what + " after " + std::to_string(sides) + " sides, " + gauge + ", " + promptState);
  }

  std::vector<std::string>& calls_;
  std::string file_;
  const testing::CaptureDisplay& display_;
};

class PassJobsTest : public BookletTest {
 protected:
  std::string run(bool duplex, std::initializer_list<int> keys, bool failSent = false) {
    test.keyboard.keys = keys;
    // A second run in one test starts on a fresh stream.
    EXPECT_TRUE(test.channels.closeAll().ok());
    openPrinter();
    std::vector<std::string> pages;
    for (int k = 1; k <= 8; ++k) pages.push_back("p" + std::to_string(k) + "\f");
    useInput(pages);
    options.duplex = duplex;
    RecordingPassJobs jobs(calls, printerFile(), test.display);
    jobs.failSent = failSent;
    bool abandoned = false;
    const Status s = printBooklet(pageTable, 8, options, test.platform, abandoned, &jobs);
    if (!s.ok()) return "failed " + std::to_string(numberValue(s.number()));
    return abandoned ? "abandoned" : "completed";
  }

  std::vector<std::string> calls;
};

TEST_F(PassJobsTest, EachPassEndsItsJobBeforeThePromptAndTheNextBeginsAfterEnter) {
  EXPECT_EQ(run(false, {'x', key::enter}), "completed");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt",
                                             "begin after 2 sides, full gauge, prompt erased",
                                             "sent after 4 sides, full gauge, prompt erased"}));
  const auto promptAt = std::find_if(test.display.cellWrites.begin(), test.display.cellWrites.end(),
                                     [](const auto& w) { return w.text == prompt; });
  EXPECT_NE(promptAt, test.display.cellWrites.end());
}

TEST_F(PassJobsTest, DuplexIsOneJobAndEscapeBeginsNoSecond) {
  EXPECT_EQ(run(true, {}), "completed");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 4 sides, full gauge, no prompt"}));

  calls.clear();
  test.display.cellWrites.clear();
  EXPECT_EQ(run(false, {key::escape, key::enter}), "abandoned");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt"}));
  EXPECT_EQ(test.keyboard.keys.size(), 1u);
}

TEST_F(PassJobsTest, AFirstJobThatFailsEndsTheRunWithoutThePrompt) {
  EXPECT_EQ(run(false, {key::enter}, true), "failed 25");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt"}));
  for (const auto& w : test.display.cellWrites) EXPECT_NE(w.text, prompt);
  EXPECT_EQ(test.keyboard.keys.size(), 1u) << "no key was read";
}

}  // namespace
}  // namespace folix
