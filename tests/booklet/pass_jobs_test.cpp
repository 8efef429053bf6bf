// Where the print run ends and begins the jobs of its passes: a pass is
// sent whole before its job ends, the reinsert prompt comes only after
// that, and Escape there begins no second job.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "booklet/print_run.h"
#include "booklet_fixture.h"
#include "output/output.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

using testing::BookletTest;
using testing::hex;
using testing::letterSetUp;
using testing::resetBytes;
using testing::visible;

const std::string prompt = "Reinsert paper & press Enter";
const std::string rightHalf = hex("1B 26 66 32 79 32 58  1B 26 61 30 72 39 35 43");  // &f2y2X &a0r95C
const std::string leftHalf = hex("1B 26 66 31 79 32 58  1B 26 61 30 72 30 43");      // &f1y2X &a0r0C

// Page k's text is "p" and its number.
std::vector<std::string> numberedPages() {
  std::vector<std::string> pages;
  for (int k = 1; k <= 8; ++k) pages.push_back("p" + std::to_string(k) + "\f");
  return pages;
}

// An output whose passes are jobs, as a print queue's are. It keeps what is
// appended and notes each end and beginning of a pass with the form feeds
// (sides) appended so far and the last status row writes before it.
class RecordingPassJobs final : public Output {
 public:
  RecordingPassJobs(std::vector<std::string>& calls, const testing::CaptureDisplay& display)
      : calls_(calls), display_(display) {}

  Status append(std::string_view bytes) override {
    stream.append(bytes);
    return {};
  }
  Status flush() override { return {}; }
  Status close() override { return {}; }

  bool passesAreJobs() const override { return true; }
  Status endPass(const PassProgress& /*progress*/) override {
    note("sent");
    // The pass's job is whole: its reset is in before it ends.
    EXPECT_TRUE(stream.ends_with(testing::resetBytes())) << "the pass's job ends with the reset";
    endedAt = stream.size();
    return failSent ? Status(ErrorNumber::deviceFault, Operation::close, printerChannel) : Status();
  }
  Status beginPass() override {
    note("begin");
    // The next job's set-up comes only once it has begun.
    EXPECT_EQ(stream.size(), endedAt) << "nothing is sent between two jobs";
    return {};
  }

  bool failSent = false;
  std::string stream;

 private:
  void note(const std::string& what) {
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
  const testing::CaptureDisplay& display_;
  std::size_t endedAt = 0;
};

class PassJobsTest : public BookletTest {
 protected:
  std::string run(bool duplex, std::initializer_list<int> keys, bool failSent = false,
                  const std::vector<std::string>& pages = numberedPages()) {
    test.keyboard.keys = keys;
    // A second run in one test starts on a fresh stream.
    EXPECT_TRUE(closeAll().ok());
    useInput(pages);
    options.duplex = duplex;
    RecordingPassJobs jobs(calls, test.display);
    jobs.failSent = failSent;
    Pcl5Writer writer(jobs, setup());
    PageReader reader(pageTable, input);
    const Status s =
        printBooklet(BookletJob{options, analysis, 8, fileName}, reader, writer, jobs, test.console, test.clock);
    stream = jobs.stream;
    if (s.isAbandoned()) return "abandoned";
    if (!s.ok()) return "failed " + std::to_string(numberValue(s.number()));
    return "completed";
  }

  std::vector<std::string> calls;
  // What the last run sent.
  std::string stream;
};

TEST_F(PassJobsTest, EachPassEndsItsJobBeforeThePromptAndTheNextBeginsAfterEnter) {
  EXPECT_EQ(run(false, {'x', key::enter}), "completed");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt",
                                             "begin after 2 sides, full gauge, prompt erased",
                                             "sent after 4 sides, full gauge, prompt erased"}));
  const auto promptAt = std::find_if(test.display.cellWrites.begin(), test.display.cellWrites.end(),
                                     [](const auto& w) { return w.text == prompt; });
  EXPECT_NE(promptAt, test.display.cellWrites.end());
  // Each pass is a job of its own, with its own set-up and reset.
  const std::string setUp = letterSetUp(false);
  EXPECT_EQ(visible(stream), visible(setUp + rightHalf + "p1" + leftHalf + "p8\f" + rightHalf + "p3" + leftHalf +
                                     "p6\f" + resetBytes() + setUp + rightHalf + "p5" + leftHalf + "p4\f" + rightHalf +
                                     "p7" + leftHalf + "p2\f" + resetBytes()));
}

// The second pass's job starts in the symbol set its set-up selects, not
// in the set the first pass ended in: a box line that ends pass 1 in PC-8
// needs PC-8 selected again at the start of pass 2.
TEST_F(PassJobsTest, SecondJobStartsInTheSetItsSetUpSelects) {
  std::vector<std::string> pages = numberedPages();
  const std::string box = "\xE2\x94\x80";  // U+2500, PC-8 only
  pages[5] = box + "\f";                   // page 6: the last half of pass 1
  pages[4] = box + "\f";                   // page 5: the first half of pass 2
  analysis.utf8Text = true;
  EXPECT_EQ(run(false, {key::enter}, false, pages), "completed");
  const std::string setUp = letterSetUp(false) + hex("1B 28 31 39 55");  // (19U
  const std::string pc8 = hex("1B 28 31 30 55");                         // (10U
  EXPECT_EQ(visible(stream), visible(setUp + rightHalf + "p1" + leftHalf + "p8\f" + rightHalf + "p3" + leftHalf + pc8 +
                                     hex("C4") + "\f" + resetBytes() + setUp + rightHalf + pc8 + hex("C4") + leftHalf +
                                     "p4\f" + rightHalf + "p7" + leftHalf + "p2\f" + resetBytes()));
}

TEST_F(PassJobsTest, DuplexIsOneJobAndEscapeBeginsNoSecond) {
  EXPECT_EQ(run(true, {}), "completed");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 4 sides, full gauge, no prompt"}));
  EXPECT_EQ(visible(stream),
            visible(letterSetUp(true) + rightHalf + "p1" + leftHalf + "p8\f" + rightHalf + "p7" + leftHalf + "p2\f" +
                    rightHalf + "p3" + leftHalf + "p6\f" + rightHalf + "p5" + leftHalf + "p4\f" + resetBytes()));

  calls.clear();
  test.display.cellWrites.clear();
  EXPECT_EQ(run(false, {key::escape, key::enter}), "abandoned");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt"}));
  EXPECT_EQ(test.keyboard.keys.size(), 1u);
  // The first job's reset is the last thing sent: no second set-up.
  EXPECT_EQ(visible(stream), visible(letterSetUp(false) + rightHalf + "p1" + leftHalf + "p8\f" + rightHalf + "p3" +
                                     leftHalf + "p6\f" + resetBytes()));
}

TEST_F(PassJobsTest, AFirstJobThatFailsEndsTheRunWithoutThePrompt) {
  EXPECT_EQ(run(false, {key::enter}, true), "failed 25");
  EXPECT_EQ(calls, (std::vector<std::string>{"sent after 2 sides, full gauge, no prompt"}));
  for (const auto& w : test.display.cellWrites) EXPECT_NE(w.text, prompt);
  EXPECT_EQ(test.keyboard.keys.size(), 1u) << "no key was read";
}

}  // namespace
}  // namespace folix
