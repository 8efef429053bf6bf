#include "booklet/page_check.h"

#include <string>

#include "text/checksum.h"

namespace folix {

Status checkPageChecksum(const PageTable& table, int page, std::uint64_t checksum) {
  if (!table.hasChecksum(page) || table.checksum(page) == checksum) return {};
  return Status(
      ErrorNumber::shortRead, Operation::read, inputChannel,
      "The text changed since its analysis: page " + std::to_string(page) + " is no longer what was analysed");
}

Status checkPage(const PageTable& table, int page, std::string_view bytes) {
  if (!table.hasChecksum(page)) return {};
  return checkPageChecksum(table, page, checksumOf(bytes));
}

Status pageMissing(const Status& read, int page) {
  if (read.number() != ErrorNumber::shortRead) return read;
  return read.withWords("The text was cut since its analysis: it now ends before page " + std::to_string(page) +
                        " does");
}

}  // namespace folix
