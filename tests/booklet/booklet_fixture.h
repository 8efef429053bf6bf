// What the booklet tests share: a printer stream on a file, an input text
// whose page table is known, and bytes written as hexadecimal.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "booklet/booklet_options.h"
#include "booklet/half_page.h"
#include "pagination/page_table.h"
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

class BookletTest : public ::testing::Test {
 protected:
  // LPT1 leads to the file port1.
  BookletTest() : test("", DeviceMap{dir.file("port1"), ""}) {
    options.statusRow = 20;
    dir.write("port1", "");
  }

  // Channel 2 on a fresh file (or on name, a file or a device name).
  void openPrinter(const std::string& name = {}) {
    ASSERT_TRUE(test.channels.openChannel(printerChannel, name.empty() ? printerFile() : name, OpenMode::output).ok());
  }
  Status printHalf(SheetHalf half, int page) {
    return printHalfPage(pageTable, page, half, options, test.clock, test.channels);
  }
  std::string printerFile() const { return dir.file("printer.out"); }
  // What reached the file: the channel's buffer is sent first.
  std::string printed() {
    if (test.channels.isOpen(printerChannel)) static_cast<void>(test.channels.flushChannel(printerChannel));
    return dir.read(printerFile());
  }

  // The input text is pages one after the other, each exactly as given, and
  // the page table points at them; entries after the last page stay 0.
  void useInput(const std::vector<std::string>& pages) {
    pageTable.fill(0);
    std::string text;
    std::int64_t position = 1;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      pageTable[k + 1] = position;
      text += pages[k];
      position += static_cast<std::int64_t>(pages[k].size());
    }
    pageTable[pages.size() + 1] = position;
    openInput(dir.write("input.txt", text));
  }
  void openInput(const std::string& path) {
    ASSERT_TRUE(test.channels.openChannel(inputChannel, path, OpenMode::binary).ok());
  }

  TempDir dir;
  TestMachine test;
  BookletOptions options;
  PageTable pageTable{};
};

}  // namespace folix::testing
