#include "printer/symbol_sets.h"

#include "printer/pcl5_commands.h"
#include "text/code_pages.h"

namespace folix {

std::string_view symbolSetCommand(SymbolSet set) {
  return set == SymbolSet::windowsLatin1 ? pcl5::windowsLatin1 : pcl5::pc8;
}

std::optional<unsigned char> symbolSetByte(SymbolSet set, char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<unsigned char>(codePoint);
  return highByteOf(set == SymbolSet::windowsLatin1 ? CodePage::windowsLatin1 : CodePage::pc437, codePoint);
}

void SymbolSetEncoder::encode(char32_t codePoint, std::string& out) {
  if (const auto here = symbolSetByte(current_, codePoint)) {
    out.push_back(static_cast<char>(*here));
    return;
  }
  const SymbolSet other = current_ == SymbolSet::windowsLatin1 ? SymbolSet::pc8 : SymbolSet::windowsLatin1;
  if (const auto there = symbolSetByte(other, codePoint)) {
    current_ = other;
    out += symbolSetCommand(other);
    out.push_back(static_cast<char>(*there));
    return;
  }
  out.push_back('?');
}

}  // namespace folix
