// A page's bytes as they go to the printer: tabs as blanks, escape
// sequences and control bytes that could change the printer's state left
// out and, for UTF-8 text, each character as one byte of a PCL symbol set.
#pragma once

#include <string>
#include <string_view>

#include "printer/symbol_sets.h"
#include "text/columns.h"
#include "text/utf8.h"

namespace folix {

class PageTextFilter {
 public:
  // transcode: the text is UTF-8 to be sent through encoder, which holds
  // the set in force on the printer and lives as long as the stream.
  // Otherwise every byte that the column rule (text/columns.h) neither
  // leaves out nor expands (a tab) goes unchanged.
  PageTextFilter(bool transcode, SymbolSetEncoder& encoder);

  // Every page starts at column 0 of its first row, a page that the
  // analysis cut inside a wrapped line included.
  void startPage();
  // Appends to out the printer bytes of the page's next bytes.
  void put(std::string_view bytes, std::string& out);
  // The page's bytes are over: a character cut short goes out as "?".
  void finishPage(std::string& out);

 private:
  // put's steps, byte by byte where a byte needs it.
  void putEach(std::string_view bytes, std::string& out);
  void putCharacterByte(unsigned char byte, std::string& out);

  bool transcode_;
  SymbolSetEncoder& encoder_;
  ColumnCounter columns_;
  Utf8Decoder decoder_;
};

// UTF-8 text, each character in turn, through encoder: ASCII as itself, a
// character beyond it in a symbol set or as "?", a malformed piece as "?".
void encodeUtf8Text(std::string_view text, SymbolSetEncoder& encoder, std::string& out);

}  // namespace folix
