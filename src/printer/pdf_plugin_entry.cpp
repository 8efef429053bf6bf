// The entry of the PDF plugin, the one symbol it shows the program.
#include <new>

#include "printer/pdf_plugin.h"
#include "printer/pdf_writer.h"

extern "C" __attribute__((visibility("default"))) folix::PrinterLanguage* folixNewPdfLanguage(
    folix::Output* output, const folix::PrintSetup* setup, const char* fontFamily, const char* title) {
  // No exception may cross into the program, whose runtime is its own.
  try {
    return new folix::PdfWriter(*output, *setup, fontFamily, title);
  } catch (...) {
    return nullptr;
  }
}
