// The PDF writer (pdf_writer.h) lives in a plugin, folix-pdf.so, that the
// program loads only when a job speaks PDF, as libcups is loaded only for a
// queue: linked in, cairo and Pango would cost every PCL job's start as
// much time as the whole job takes. The program links its own C++ runtime,
// so the plugin's boundary is one C function with plain arguments.
#pragma once

#include <string>
#include <vector>

#include "os/status.h"
#include "os/system.h"
#include "output/output.h"
#include "printer/printer_language.h"

extern "C" {
// The plugin's one entry: a PDF writer to *output (which must outlive it)
// for *setup, its text in the fixed-pitch fontFamily, titled title; null
// when it cannot be made. The caller deletes it through PrinterLanguage.
folix::PrinterLanguage* folixNewPdfLanguage(folix::Output* output, const folix::PrintSetup* setup,
                                            const char* fontFamily, const char* title);
}

namespace folix {

using PdfLanguageFactory = decltype(&folixNewPdfLanguage);

inline constexpr const char* pdfPluginFile = "folix-pdf.so";
inline constexpr const char* pdfPluginEntry = "folixNewPdfLanguage";
// The family the text of a PDF prints in.
inline constexpr const char* pdfFontFamily = "DejaVu Sans Mono";

// Where the plugin may be, in order: the running program's folder (a build
// tree), the library folder beside it (an installation, wherever its
// prefix), and the library folder the program was built for. Never the
// working folder, never a folder an environment variable names: a plugin
// runs with the user's rights.
std::vector<std::string> pdfPluginFolders(System& system);

// The entry of the plugin in the first of folders that holds it, loaded
// once and kept. 68 when none holds it, or when it cannot be loaded (a
// library it needs is missing), with words that say what is missing.
Status loadPdfPlugin(System& system, const std::vector<std::string>& folders, PdfLanguageFactory& entry);

}  // namespace folix
