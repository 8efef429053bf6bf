// What the job writes on the console besides the analysis and the print
// run: the banner, the help, the version, the sheet count, the error report.
#pragma once

#include <functional>

#include "job/job.h"
#include "os/status.h"
#include "pagination/text_tally.h"
#include "terminal/console.h"

namespace folix {

void showBanner(Console& console);
// The usage line and a line an option, from the option table.
void showHelp(Console& console);
// Why the command line cannot be read, and where the options are told.
void showRefusal(Console& console, const TextValue& refusal);
// "folix" and the version, on one line.
void showVersion(Console& console);
// The /C report; with sections, a second line says how many of them the
// sheets make.
void showSheetCount(Console& console, int bookletPages, int sectionSheets);
// After the /C report of a text that the page limit cut: the pages the
// whole text needs, which sections would print.
void showTextPages(Console& console, std::int64_t textPages);

// What the booklet will not show as the text has it, in one line of the
// items that are not 0 ("3 lines cut at the edge of the half (/W wraps
// them), 5 characters printed as ? (2 of them bytes that are not UTF-8)");
// empty when the booklet shows the text as written.
TextValue summaryLine(const TextSummary& summary);
// The line, after the analysis, when there is anything to tell.
void showTextSummary(Console& console, const TextSummary& summary);

// "Sorry - Can't make INPUT and OUTPUT filenames the same.": the output
// would be the input, which its open would empty.
void refuseSameFile(Console& console);

// The error report for failure: "*** Error ***" with a bell, the message of
// its number, on the line after its words (or, for a failure without any,
// what its number means and the name of its file), then the exit notice
// and its key. whileWaiting, when given, runs between the looks for the
// key.
void reportError(const Job& job, Console& console, const Status& failure,
                 const std::function<void()>& whileWaiting = {});
// "Press any key to exit.", then one key.
void pressKeyToExit(Console& console, const std::function<void()>& whileWaiting = {});

}  // namespace folix
