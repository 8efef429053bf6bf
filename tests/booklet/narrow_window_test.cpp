// The status row of the print run in windows narrower than the 80
// columns of the screen: the reinsert prompt whole in a form that fits, and
// the page status only where the window shows it whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booklet/print_run.h"
#include "booklet_fixture.h"
#include "terminal/keyboard.h"

namespace folix {
namespace {

constexpr int row = 20;
const std::string prompt = "Reinsert paper & press Enter";

class NarrowWindowTest : public testing::BookletTest {
 protected:
  // A booklet of pageCount pages, a page of text each, on a blank status
  // row with no writes recorded yet.
  void prepare(int pageCount, bool duplex) {
    openPrinter();
    std::vector<std::string> pages;
    for (int k = 1; k <= pageCount; ++k) pages.push_back("p" + std::to_string(k) + "\f");
    useInput(pages);
    bookletPages = pageCount;
    options.duplex = duplex;
    test.console.writeAt(std::string(80, ' '), Row{row}, Column{1}, Attribute{7});
    test.display.cellWrites.clear();
  }

  // "completed" or "abandoned", else "failed".
  std::string print() {
    PageReader reader(pageTable, input);
    const Status printed = printBooklet(BookletJob{options, analysis, bookletPages, fileName}, reader, writer(),
                                        *output, test.console, test.clock);
    if (printed.isAbandoned()) return "abandoned";
    return printed.ok() ? "completed" : "failed";
  }

  void TearDown() override { EXPECT_TRUE(closeAll().ok()); }

  int bookletPages = 0;
};

// In a window narrower than the status row the reinsert prompt is never
// cut: it takes the gauge's place (full at the prompt) or, narrower still,
// the whole row, in the longest of its three forms that fits.
// Eight pages make a page status of 7 cells from column 65, which only a
// window of 71 columns or more shows; the prompt at column 45 covers it.
TEST_F(NarrowWindowTest, ReinsertPromptFitsTheWindowWhole) {
  const std::string label = "Printing      ";
  const std::string gauge(25, '\xB2');
  const struct {
    int columns;
    std::string row;  // the status row at the prompt, trailing blanks left out
  } cases[] = {
      {80, label + gauge + "     " + prompt},
      {72, label + gauge + "     " + prompt},
      {70, label + "Reinsert paper & press Enter"},
      {42, label + "Reinsert paper & press Enter"},
      {41, label + "Reinsert paper, Enter"},
      {35, label + "Reinsert paper, Enter"},
      {34, label + "Reinsert, Enter"},
      {29, label + "Reinsert, Enter"},
      {28, "Reinsert, Enter"},
      {20, "Reinsert, Enter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns");
    EXPECT_TRUE(closeAll().ok());
    test.display.columns = c.columns;
    test.keyboard.keys = {key::escape};
    prepare(8, false);
    EXPECT_EQ(print(), "abandoned");
    std::string shown = test.screenText(row, 1, 80);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.row);
    const std::size_t start = shown.find("Reinsert");
    ASSERT_NE(start, std::string::npos);
    EXPECT_LE(static_cast<int>(shown.size()), c.columns) << "the prompt ends inside the window";
    EXPECT_EQ(test.screen().cell(row, static_cast<int>(start) + 1).attr, 15) << "bright white";
  }
}

// Enter takes the narrow prompt away: the label and the empty gauge come
// back for the second pass, and the page status, which a 20-column window
// cannot show, is never written.
TEST_F(NarrowWindowTest, ANarrowPromptGivesBackTheRow) {
  test.display.columns = 20;
  test.keyboard.keys = {key::enter};
  prepare(8, false);
  EXPECT_EQ(print(), "completed");
  std::string shown = test.screenText(row, 1, 80);
  shown.erase(shown.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown, "Printing      " + std::string(25, '\xB2'));
  EXPECT_EQ(test.screen().cell(row, 1).attr, 7);
  for (const auto& w : test.display.cellWrites) EXPECT_NE(w.column, 65) << "a page status was written: " << w.text;
}

// The page status comes only where the window shows it whole, with the
// booklet's last page number in it.
TEST_F(NarrowWindowTest, PageStatusOnlyWhereItFits) {
  const struct {
    int columns;
    int pages;
    bool shown;
  } cases[] = {{80, 8, true}, {71, 8, true}, {70, 8, false}, {72, 12, true}, {71, 12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.pages) + " pages");
    EXPECT_TRUE(closeAll().ok());
    test.display.columns = c.columns;
    prepare(c.pages, true);
    EXPECT_EQ(print(), "completed");
    int statuses = 0;
    for (const auto& w : test.display.cellWrites) statuses += w.column == 65 ? 1 : 0;
    EXPECT_EQ(statuses > 0, c.shown);
  }
}

}  // namespace
}  // namespace folix
