// The test sheet through both printer languages: the PCL stream drawn by
// folix-preview, and the PDF; read back with pdftotext. Each side must say
// which sheet and side it is (on both halves), stand the way the job's
// turn puts it, and on an inner side tell what mends a second pass that
// came out wrong.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_words.h"
#include "run_binary.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

struct SideRead {
  std::string name;  // "FRONT 1", read on both halves
  bool upsideDown = false;
  std::vector<std::string> advice;  // the lines after the name, one half's
};

// The sides of the PDF at path, in its page order.
std::vector<SideRead> sidesOf(const std::string& folder, const std::string& pdf) {
  const ProgramRun text = runProgram({"pdftotext", "-layout", pdf, "-"}, folder);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  std::string error;
  const std::vector<PdfPage> pages = readWords(folder + "/" + pdf, &error);
  EXPECT_EQ(error, "");
  std::vector<SideRead> sides;
  std::istringstream all(text.out);
  std::string pageText;
  const std::regex nameLine(R"(^\s*((FRONT|BACK) [12])\s+\1\s*$)");
  const std::regex halves(R"(^\s*(\S.*\S)\s{3,}\1\s*$)");
  for (std::size_t page = 0; std::getline(all, pageText, '\f'); ++page) {
    if (page >= pages.size()) break;
    SideRead side;
    std::istringstream lines(pageText);
    bool named = false;
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!named && std::regex_match(line, m, nameLine)) {
        side.name = m[1];
        named = true;
      } else if (named && std::regex_match(line, m, halves)) {
        side.advice.push_back(m[1]);
      }
    }
    for (const PdfWord& word : pages[page].words) {
      if (word.text == "TOP") side.upsideDown = word.yMin > pages[page].height / 2;
    }
    sides.push_back(side);
  }
  return sides;
}

const std::vector<std::string> kFrontAdvice = {"Its back tells whether the second pass came out right."};

std::vector<std::string> frontAdvice(int sheet) {
  return {"Test sheet " + std::to_string(sheet) + " of 2, outer side.", kFrontAdvice[0]};
}

TEST(TestSheet, EverySideSaysWhichItIsAndHowToMendIt) {
  const std::vector<std::string> back1 = {"This side should be behind FRONT 1.", "Upside down: use --turn-back.",
                                          "Behind FRONT 2: use --second-pass=forward."};
  const std::vector<std::string> back2 = {"This side should be behind FRONT 2.", "Upside down: use --turn-back.",
                                          "Behind FRONT 1: use --second-pass=forward."};
  const std::vector<std::string> back1Turned = {"This side should be behind FRONT 1.",
                                                "Upside down: leave out --turn-back.",
                                                "Behind FRONT 2: use --second-pass=reverse."};
  const std::vector<std::string> back2Turned = {"This side should be behind FRONT 2.",
                                                "Upside down: leave out --turn-back.",
                                                "Behind FRONT 1: use --second-pass=reverse."};
  const std::vector<std::string> duplex1 = {"This side should be behind FRONT 1.",
                                            "Upside down: set the printer to turn the sheets on the short edge."};
  const std::vector<std::string> duplex2 = {"This side should be behind FRONT 2.",
                                            "Upside down: set the printer to turn the sheets on the short edge."};
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string output;
    std::vector<SideRead> sides;
  } cases[] = {
      {"two passes",
       {},
       "out.prn",
       {{"FRONT 1", false, frontAdvice(1)},
        {"FRONT 2", false, frontAdvice(2)},
        {"BACK 2", false, back2},
        {"BACK 1", false, back1}}},
      {"forward and turned back",
       {"--second-pass=forward", "--turn-back"},
       "out.prn",
       {{"FRONT 1", false, frontAdvice(1)},
        {"FRONT 2", false, frontAdvice(2)},
        {"BACK 1", true, back1Turned},
        {"BACK 2", true, back2Turned}}},
      // What the test sheet leaves out of a text's job changes nothing.
      {"duplex, headers and sections asked for",
       {"/X", "/P", "/F", "/B1", "--sheets=2"},
       "out.prn",
       {{"FRONT 1", false, frontAdvice(1)},
        {"BACK 1", false, duplex1},
        {"FRONT 2", false, frontAdvice(2)},
        {"BACK 2", false, duplex2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> args = {"--test-sheet", "-o", c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun folix = runFolix(args, "\n", dir.path());
    ASSERT_EQ(folix.exitCode, 0) << folix.output;
    const ProgramRun preview = runProgram({FOLIX_PREVIEW_BINARY, c.output, "sides.pdf"}, dir.path());
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    const std::vector<SideRead> sides = sidesOf(dir.path(), "sides.pdf");
    ASSERT_EQ(sides.size(), c.sides.size());
    for (std::size_t s = 0; s < sides.size(); ++s) {
      EXPECT_EQ(sides[s].name, c.sides[s].name) << "side " << s + 1;
      EXPECT_EQ(sides[s].upsideDown, c.sides[s].upsideDown) << "side " << s + 1;
      EXPECT_EQ(sides[s].advice, c.sides[s].advice) << "side " << s + 1;
    }
  }
}

// A PDF file holds the sides in duplex order, upright; a file name is no
// part of a test sheet.
TEST(TestSheet, AsPdfAndRefusingAFileName) {
  TempDir dir;
  const BinaryRun folix = runFolix({"--test-sheet", "-o", "sheet.pdf"}, "", dir.path());
  ASSERT_EQ(folix.exitCode, 0) << folix.output;
  std::vector<std::string> names;
  for (const SideRead& side : sidesOf(dir.path(), "sheet.pdf")) {
    names.push_back(side.name + (side.upsideDown ? " turned" : ""));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FRONT 1", "BACK 1", "FRONT 2", "BACK 2"}));

  dir.write("notes.txt", "text\r\n");
  const BinaryRun refused = runFolix({"--test-sheet", "notes.txt", "-o", "out.prn"}, "", dir.path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("The test sheet prints no file: leave out notes.txt\n"), std::string::npos)
      << refused.output;
}

}  // namespace
}  // namespace folix::testing
