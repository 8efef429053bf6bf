#include "job/job_driver.h"

#include <string_view>

#include "booklet/booklet_options.h"
#include "booklet/print_run.h"
#include "booklet/printer_commands.h"
#include "job/command_line.h"
#include "job/printer_output.h"
#include "os/home_folder.h"
#include "pagination/page_analysis.h"

namespace folix {

namespace {

// The job has ended: nothing is left to report a failed close to.
JobEnd endJob(Platform& platform, JobEnd end) {
  static_cast<void>(platform.channels().closeAll());
  platform.console().flush();
  return end;
}

// With sections, a second line says how many of them the sheets make.
void showSheetCount(Platform& platform, int bookletPages, int sectionSheets) {
  Console& console = platform.console();
  const int sheets = bookletPages / 4;
  console.printLine("");
  console.printText("You will need ");
  console.printNumber(sheets, false);
  console.printText(sheets > 1 ? "sheets" : "sheet");
  console.printLine(" of paper.");
  if (sectionSheets > 0) {
    const int sections = (sheets + sectionSheets - 1) / sectionSheets;
    console.printText("In ");
    console.printNumber(sections, false);
    console.printText(sections > 1 ? "sections" : "section");
    console.printText(" of up to ");
    console.printNumber(sectionSheets, false);
    console.printText(sectionSheets > 1 ? "sheets" : "sheet");
    console.printLine(".");
  }
}

// False when the answer is empty.
bool askForInputName(Job& job, Platform& platform) {
  Console& console = platform.console();
  if (job.options.soundOn) console.beep();
  console.printText("Enter file name to print: ");
  job.inputName = withHomeFolder(console.readLine(), homeFolder());
  console.printLine("");
  return !job.inputName.empty();
}

// False when the output would reach the input.
bool askForAlternateOutput(Job& job, Platform& platform) {
  Console& console = platform.console();
  console.printLine("");
  if (job.options.soundOn) console.beep();
  console.printText("Enter alternate output file: ");
  const TextValue answer = withHomeFolder(console.readLine(), homeFolder());
  // Blanks alone name nothing: the output stays the port.
  if (answer.find_first_not_of(" \t") != TextValue::npos) job.options.outputName = answer;
  // Opening the output empties it, so a name that reaches the input file by
  // another spelling, a path or a link is refused as well.
  if (sameName(job.options.outputName, job.inputName) ||
      platform.channels().sameExistingFile(job.options.outputName, job.inputName)) {
    console.printLine("Sorry - Can't make INPUT and OUTPUT filenames the same.");
    return false;
  }
  console.printLine("");
  return true;
}

BookletOptions bookletOptions(const Job& job) {
  BookletOptions options;
  options.showDate = job.options.showDate;
  options.showFileName = job.options.showFileName;
  options.showPageNumbers = job.options.showPageNumbers;
  options.headerEnabled = job.options.headerEnabled;
  options.wrapLines = job.options.wrapLines;
  options.soundOn = job.options.soundOn;
  options.duplex = job.options.duplex;
  options.sectionSheets = job.options.sectionSheets;
  options.bareLineFeeds = job.pages.bareLineFeeds;
  options.transcodeUtf8 = job.pages.utf8Text;
  options.paper = job.paper.size;
  options.fileName = job.inputName;
  options.lineWidth = job.lineWidth;
  options.statusRow = job.pages.statusRow;
  return options;
}

JobEnd printJob(const Job& job, Platform& platform) {
  ChannelTable& channels = platform.channels();
  Console& console = platform.console();
  const BookletOptions options = bookletOptions(job);
  // A queue job still open when the run fails is canceled before the report.
  PrinterOutput output;
  auto failed = [&](const Status& status) {
    output.cancel();
    return reportError(job, platform, status.number(), output.failureReason());
  };

  if (const Status s = output.open(job, options, platform); !s.ok()) return failed(s);
  if (const Status s = initializePrinter(options, channels); !s.ok()) return failed(s);

  // Channel 1 is still open on the file the analysis read: a file renamed,
  // removed or replaced since cannot slip in under the same name.

  bool abandoned = false;
  const Status printed =
      printBooklet(job.pages.pageTable, job.bookletPages, options, platform, abandoned, output.passJobs());
  // A reader of the transcript alone learns how far the run got.
  console.showStatusRow(Row{options.statusRow});
  if (!printed.ok()) return failed(printed);
  // A queue's passes end with their own reset.
  if (!output.toQueue()) {
    if (const Status s = resetPrinter(channels); !s.ok()) return failed(s);
    // The end of the stream waits in the buffer until now: a failure to
    // send it is a failed write like any other.
    if (const Status s = channels.flushChannel(printerChannel); !s.ok()) return failed(s);
  }
  if (abandoned) return JobEnd::abandoned;

  // A failed close can be the first sign of a lost write (a full disk that
  // held back the data), so it comes before the completion message.
  if (const Status s = channels.closeChannel(printerChannel); !s.ok()) return failed(s);
  console.printLine("");
  console.printLine("Printing completed");
  if (job.options.soundOn) console.beep();
  return JobEnd::completed;
}

JobEnd runSteps(Job& job, Platform& platform) {
  Console& console = platform.console();

  const CommandLine commandLine = readCommandLine(platform.arguments(), machinePathTest(platform.channels()));
  if (commandLine.version && !commandLine.help) {
    showVersion(platform);
    return JobEnd::version;
  }
  showBanner(platform);
  job.commandText = commandLine.optionText;
  job.inputName = commandLine.inputName;
  applyOptions(job.commandText, job.options);
  if (commandLine.help) {
    showHelp(platform);
    return JobEnd::help;
  }

  if (job.inputName.empty() && !askForInputName(job, platform)) return JobEnd::emptyName;
  ErrorNumber lookup = ErrorNumber::none;
  if (!platform.channels().fileExists(job.inputName, &lookup)) {
    // Out of descriptors the file may well be there: say why instead.
    if (lookup != ErrorNumber::none) return reportError(job, platform, lookup);
    console.printLine("Does not exist!");
    return JobEnd::inputMissing;
  }
  if (job.options.askAlternateOutput && !askForAlternateOutput(job, platform)) return JobEnd::sameNameRefused;

  job.paper = platform.paper();
  // Said before the analysis display, whose status row must not scroll away.
  if (!job.options.countOnly && job.paper.size == PaperSize::other) {
    console.printLine("Paper " + job.paper.name + " is neither letter nor A4: printing the letter layout");
  }

  // The file name prints in every header, so it takes part in the choice of
  // UTF-8 as well.
  const LineRules rules{job.options.wrapLines, job.lineWidth,
                        job.options.showFileName ? std::string_view(job.inputName) : std::string_view()};
  if (const Status s = analyzePages(job.inputName, rules, platform.channels(), console, job.pages); !s.ok()) {
    return reportError(job, platform, s.number());
  }
  job.bookletPages = (job.pages.pagesFound + 3) / 4 * 4;

  if (job.options.countOnly) {
    showSheetCount(platform, job.bookletPages, job.options.sectionSheets);
    return JobEnd::sheetReport;
  }
  return printJob(job, platform);
}

}  // namespace

void showBanner(Platform& platform) {
  Console& console = platform.console();
  const TextValue rule = copiesOf(79, "\xC4");
  console.moveCursor(Row{25}, Column{1});
  console.printLine("");
  console.printLine(rule);
  console.printLine("Folix - Orvane Booklet Printing Utility");
  console.printLine(rule);
}

void showHelp(Platform& platform) {
  Console& console = platform.console();
  console.printLine("Usage: FOLIX filename [/F] [/P] [/D] [/C] [/2] [/A] [/W] [/S] [/H]");
  console.printLine("/F - prints file name at top of page");
  console.printLine("/P - prints page numbers");
  console.printLine("/D - prints current date on every page");
  console.printLine("/C - only reports required physical page count");
  console.printLine("/2 - print to LPT2");
  console.printLine("/A - prompt for alternate file to print to");
  console.printLine("/W - set line wrap on");
  console.printLine("/X - Print on HP compatible duplex printer");
  console.printLine("     (Automatically flips pages for you)");
  console.printLine("/Bn - fold in sections of n sheets (8 if no n)");
  console.printLine("/S - sound on");
  console.printLine("/H or /? provides this help message");
  console.printLine("Folders in filename may be given with / or \\ (docs/notes.txt, docs\\notes.txt)");
}

void showVersion(Platform& platform) { platform.console().printLine("folix " FOLIX_VERSION); }

JobEnd reportError(const Job& job, Platform& platform, ErrorNumber number, std::string_view detail) {
  Console& console = platform.console();
  console.printLine("");
  console.printLine("*** Error ***");
  console.beep();
  switch (number) {
    case ErrorNumber::deviceTimedOut: console.printLine("Device timed out"); break;
    case ErrorNumber::deviceFault: console.printLine("Device Fault"); break;
    case ErrorNumber::outOfPaper: console.printLine("Out of paper"); break;
    case ErrorNumber::fileNotFound: {
      // The command line leaves the blank before the first option on the
      // name; the report shows the name alone.
      std::string_view name = job.inputName;
      name = name.substr(0, name.find_last_not_of(' ') + 1);
      console.printText("File ");
      console.printText(name);
      console.printLine(" not found");
      break;
    }
    case ErrorNumber::diskNotReady: console.printLine("Disk drive not ready"); break;
    default:
      console.printText("Error number ");
      console.printNumber(numberValue(number), true);
      break;
  }
  if (!detail.empty()) console.printLine(detail);
  pressKeyToExit(platform);
  return JobEnd::errorReport;
}

void pressKeyToExit(Platform& platform) {
  Console& console = platform.console();
  // What was printed before the failure goes out before the wait. The report
  // already stands; a second failure here has nowhere to go.
  static_cast<void>(platform.channels().flushAll());
  console.printLine("");
  console.printLine("Press any key to exit.");
  while (console.readKey() == keys::none) {
  }
}

JobEnd runJob(Platform& platform) {
  Job job;
  return endJob(platform, runSteps(job, platform));
}

int exitStatus(JobEnd end) {
  switch (end) {
    case JobEnd::completed:
    case JobEnd::sheetReport:
    case JobEnd::help:
    case JobEnd::version:
    case JobEnd::emptyName: return 0;
    case JobEnd::inputMissing:
    case JobEnd::sameNameRefused:
    case JobEnd::errorReport:
    case JobEnd::abandoned: return 1;
  }
  return 1;
}

}  // namespace folix
