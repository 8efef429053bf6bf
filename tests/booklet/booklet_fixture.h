// What the booklet tests share: a printer stream on a file, an input text
// whose page table is known, and bytes written as hexadecimal.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "booklet/half_page.h"
#include "booklet/page_reader.h"
#include "options/job_options.h"
#include "os/input_file.h"
#include "output/destination.h"
#include "output/file_output.h"
#include "pagination/page_analysis.h"
#include "pagination/page_table.h"
#include "printer/paper_table.h"
#include "printer/pcl5_writer.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix::testing {

// "1B 45" gives the two bytes 27 and 69; blanks between bytes are optional
// and ignored.
inline std::string hex(std::string_view digits) {
  std::string bytes;
  int high = -1;
  for (char c : digits) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

// Shows control bytes so that a failed comparison of printer streams reads.
inline std::string visible(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      shown.push_back(c);
    } else {
      shown += "<";
      shown.push_back(digits[b / 16]);
      shown.push_back(digits[b % 16]);
      shown += ">";
    }
  }
  return shown;
}

// The printer reset, and the set-up of a letter job whose text is neither
// UTF-8 nor has Unix line ends, as the printer must receive them.
inline std::string resetBytes() { return hex("1B 45"); }
inline std::string letterSetUp(bool duplex) {
  return hex("1B 45"                                         // E
             "1B 26 6C 31 6F 35 2E 34 35 43"                 // &l1o5.45C
             "1B 28 73 30 70 31 36 2E 36 36 48"              // (s0p16.66H
             "1B 26 6C 30 4C") +                             // &l0L
         (duplex ? hex("1B 26 6C 32 53") : "") +             // &l2S
         hex("1B 26 6C 32 45"                                // &l2E
             "1B 26 66 31 59  1B 26 66 30 58"                // &f1Y &f0X
             "1B 39"                                         // 9
             "1B 26 61 30 6C 38 30 4D"                       // &a0l80M
             "1B 26 66 31 79 31 58  1B 26 66 31 79 39 58"    // &f1y1X &f1y9X
             "1B 26 66 32 59  1B 26 66 30 58"                // &f2Y &f0X
             "1B 39"                                         // 9
             "1B 26 61 39 35 6C 31 37 35 4D"                 // &a95l175M
             "1B 26 66 32 79 31 58  1B 26 66 32 79 39 58");  // &f2y1X &f2y9X
}

// Opens the printer stream that name reaches, as a job would: a port name
// its device in test's ports, any other name a file.
inline Status openOutputNamed(TestMachine& test, const std::string& name, std::unique_ptr<FileOutput>& out) {
  const Destination destination = destinationOf(name, test.machine.ports, PortBindings{}, test.system, {});
  if (const auto* port = std::get_if<PortDestination>(&destination)) {
    return FileOutput::openPort(test.system, *port, out);
  }
  if (const auto* file = std::get_if<FileDestination>(&destination)) {
    return FileOutput::openFile(test.system, *file, out);
  }
  ADD_FAILURE() << name << " names a queue";
  return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel);
}

class BookletTest : public ::testing::Test {
 protected:
  // LPT1 leads to the file port1.
  BookletTest() : test("", DeviceMap{dir.file("port1"), ""}) {
    analysis.statusRow = 20;
    dir.write("port1", "");
  }

  // The printer stream on a fresh file (or on name, a file or a port name).
  void openPrinter(const std::string& name = {}) {
    writer_.reset();
    ASSERT_TRUE(openOutputNamed(test, name.empty() ? printerFile() : name, output).ok());
  }
  // What the job's options, its paper and its analysis ask of the printer.
  PrintSetup setup() const {
    return {paper, options.duplex, options.wrapLines, analysis.bareLineFeeds, analysis.utf8Text};
  }
  // The writer on the open stream, made at its first use after the open
  // with the set-up as the test has it then; it keeps the symbol set in
  // force from half to half.
  Pcl5Writer& writer() {
    if (!writer_) writer_.emplace(*output, setup());
    return *writer_;
  }
  Status printHalf(SheetHalf half, int page) {
    PageReader reader(pageTable, input);
    HalfPages halves(options, fileName, analysis.utf8Text, test.clock, reader, writer());
    return halves.print(page, half);
  }
  std::string printerFile() const { return dir.file("printer.out"); }
  // What reached the file: the output's buffer is sent first.
  std::string printed() {
    if (output) static_cast<void>(output->flush());
    return dir.read(printerFile());
  }
  // Closes the printer stream, then the input; the first failure.
  Status closeAll() {
    Status first;
    writer_.reset();
    if (output) {
      first = output->close();
      output.reset();
    }
    if (input.isOpen()) {
      const Status closed = input.close();
      if (first.ok()) first = closed;
    }
    return first;
  }

  // The input text is pages one after the other, each exactly as given, and
  // the page table points at them, with each page's XXH3 checksum as the
  // analysis keeps it; entries after the last page stay 0.
  void useInput(const std::vector<std::string>& pages) {
    pageTable.clear();
    std::string text;
    std::int64_t position = 1;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      pageTable.set(k + 1, position);
      pageTable.setChecksum(static_cast<int>(k + 1), XXH3_64bits(pages[k].data(), pages[k].size()));
      text += pages[k];
      position += static_cast<std::int64_t>(pages[k].size());
    }
    pageTable.set(pages.size() + 1, position);
    openInput(dir.write("input.txt", text));
  }
  void openInput(const std::string& path) { ASSERT_TRUE(input.open(path).ok()); }

  TempDir dir;
  TestMachine test;
  JobOptions options;
  // The input name as the header lines show it.
  std::string fileName;
  PaperSize paper = PaperSize::letter;
  // The page table, the status row (20), Unix line ends and UTF-8.
  PageAnalysis analysis;
  PageTable& pageTable = analysis.pageTable;
  InputFile input{test.system};
  std::unique_ptr<FileOutput> output;

 private:
  std::optional<Pcl5Writer> writer_;
};

}  // namespace folix::testing
