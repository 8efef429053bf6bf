// A page's bytes as they go to the printer: tabs as blanks, escape
// sequences and control bytes that could change the printer's state left
// out and, for UTF-8 text, each character as one byte of a PCL symbol set.
#pragma once

#include <string>
#include <string_view>

#include "printer/symbol_sets.h"
#include "text/columns.h"
#include "text/page_characters.h"

namespace folix {

class PageTextFilter {
 public:
  // transcode: the text is UTF-8 to be sent through encoder, which holds
  // the set in force on the printer and lives as long as the stream.
  // Otherwise every byte that the column rule (text/columns.h) neither
  // leaves out nor expands (a tab) goes unchanged.
  PageTextFilter(bool transcode, SymbolSetEncoder& encoder);

  PageTextFilter(const PageTextFilter&) = delete;
  PageTextFilter& operator=(const PageTextFilter&) = delete;

  // Every page starts at column 0 of its first row, a page that the
  // analysis cut inside a wrapped line included.
  void startPage();
  // Appends to out the printer bytes of the page's next bytes. A UTF-8
  // character that the end of bytes cuts short waits for the next call,
  // and a character's output for the marks that may follow it.
  void put(std::string_view bytes, std::string& out);
  // The page's bytes are over: what waits goes out, the bytes of a
  // character cut short each as "?".
  void finishPage(std::string& out);

 private:
  // What prints of a character goes to the printer through the symbol
  // sets, one byte a column.
  class Encoding final : public PrintedSink {
   public:
    explicit Encoding(SymbolSetEncoder& encoder) : encoder_(encoder) {}
    void print(const PrintedForm& form) override;
    std::string* out = nullptr;

   private:
    SymbolSetEncoder& encoder_;
  };

  // put's steps, byte by byte where a byte needs it.
  void putEach(std::string_view bytes, std::string& out);
  // UTF-8 text: whole characters, through the composer.
  void putCharacters(std::string_view bytes, std::string& out);

  bool transcode_;
  ColumnCounter columns_;
  Encoding encoding_;
  MarkComposer composer_;
  // The first bytes of a character that the last piece cut short.
  std::string carried_;
  std::string joined_;
};

// UTF-8 text on one row (a header line) as a page's text goes, through
// encoder: ASCII as itself, a character beyond it in a symbol set, as its
// stand-in or as "?", composed with its marks, each stray byte as "?".
void encodeUtf8Text(std::string_view text, SymbolSetEncoder& encoder, std::string& out);

}  // namespace folix
