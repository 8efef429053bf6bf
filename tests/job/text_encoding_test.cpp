// A text in another encoding is decoded before everything else: named with
// --encoding, shown by a UTF-16 byte-order mark, or the locale's for a text
// that is not UTF-8. What reaches the printer is then the same as for the
// text written in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "e2e/transcript.h"
#include "job/job_driver.h"
#include "job_texts.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;
using testing::TestMachine;
using testing::captured::kBanner;

class TextEncoding : public ::testing::Test {
 protected:
  TextEncoding() : cwd(dir.path()) { dir.write("port1", ""); }

  // The job of text in notes.txt; what the printer got, the transcript.
  JobEnd run(const std::string& text, const std::string& options, const std::string& localeEncoding = "") {
    dir.write("notes.txt", text);
    dir.write("port1", "");
    TestMachine t("notes.txt /X " + options, DeviceMap{dir.file("port1"), dir.file("port2")});
    t.machine.temporaryFolder = dir.path();
    static std::string locale;
    locale = localeEncoding;
    t.machine.localeEncoding = [] { return locale; };
    t.keyboard.keys.push_back(13);
    const JobEnd end = runJob(t.machine);
    transcript = t.display.transcript;
    printed = dir.read("port1");
    return end;
  }

  TempDir dir;
  ScopedWorkingDir cwd;
  std::string transcript;
  std::string printed;
};

// "café über": in UTF-8 its é and ü go out as the bytes E9 and FC of
// Windows 3.1 Latin 1, selected (ESC (19U) before the half's text.
const std::string kLatin1Set = "\x1B(19U";
const std::string kSent =
    "Ccaf\xE9 \xFC"
    "ber\r\n";

TEST_F(TextEncoding, EveryEncodingPrintsAsItsUtf8) {
  const struct {
    const char* what;
    std::string text;
    std::string options;
    std::string locale;
  } cases[] = {
      {"UTF-8",
       "caf\xC3\xA9 \xC3\xBC"
       "ber\r\n",
       "", ""},
      {"--encoding=latin1",
       "caf\xE9 \xFC"
       "ber\r\n",
       "--encoding=latin1", ""},
      {"--encoding=cp437",
       "caf\x82 \x81"
       "ber\r\n",
       "--encoding=cp437", ""},
      {"UTF-16 with its byte-order mark, little-endian",
       std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0 \0\xFC\0b\0e\0r\0\r\0\n\0",
                   24),
       "", ""},
      {"UTF-16 with its byte-order mark, big-endian",
       std::string("\xFE\xFF"
                   "\0c\0a\0f\0\xE9\0 \0\xFC\0b\0e\0r\0\r\0\n",
                   24),
       "", ""},
      {"a Latin-1 locale, a text that is not UTF-8",
       "caf\xE9 \xFC"
       "ber\r\n",
       "", "ISO-8859-1"},
      {"a Latin-1 locale, a text in UTF-8",
       "caf\xC3\xA9 \xC3\xBC"
       "ber\r\n",
       "", "ISO-8859-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.text, c.options, c.locale), JobEnd::completed) << c.what << "\n" << transcript;
    const std::size_t set = printed.find(kLatin1Set);
    ASSERT_NE(set, std::string::npos) << c.what;
    EXPECT_NE(printed.find(kSent, set), std::string::npos) << c.what;
  }
}

// Without a word of its encoding, a Latin-1 text is mostly not UTF-8: its
// bytes go as they are, in the printer's own set, as before.
TEST_F(TextEncoding, ALatin1TextUnsaidGoesByteForByte) {
  EXPECT_EQ(run("caf\xE9 \xFC"
                "ber\r\n",
                ""),
            JobEnd::completed);
  EXPECT_NE(printed.find(kSent), std::string::npos);
  EXPECT_EQ(printed.find(kLatin1Set), std::string::npos);
}

// A byte that is no part of a character of the encoding is named, counted
// from 1, with the encoding; nothing is printed and the exit status is 1.
TEST_F(TextEncoding, AByteThatDoesNotDecodeStopsTheJob) {
  const struct {
    std::string text;
    std::string options;
    const char* line;
  } cases[] = {
      // A low surrogate with no high one before it.
      {std::string("\xFF\xFEh\0\x00\xDC\r\0\n\0", 10), "", "notes.txt: byte 5 is not UTF-16 text: not printed"},
      // Half a unit at the end.
      {std::string("\xFF\xFEh\0i", 5), "", "notes.txt: byte 5 is not UTF-16 text: not printed"},
      {"ok\r\nbad \xE9\r\n", "--encoding=utf-8", "notes.txt: byte 9 is not utf-8 text: not printed"},
  };
  for (const auto& c : cases) {
    const JobEnd end = run(c.text, c.options);
    EXPECT_EQ(end, JobEnd::undecodable) << c.line;
    EXPECT_EQ(exitStatus(end), 1);
    EXPECT_EQ(transcript, kBanner + "\r\n" + c.line + "\r\n");
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
}  // namespace folix
