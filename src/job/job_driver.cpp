#include "job/job_driver.h"

#include "booklet/print_run.h"
#include "booklet/printer_commands.h"
#include "job/command_line.h"
#include "pagination/page_analysis.h"

namespace folix {

namespace {

[[noreturn]] void endJob(Platform& platform) {
  platform.channels().closeAll();
  platform.endProgram();
}

void showSheetCount(Platform& platform, int pageCount) {
  Console& console = platform.console();
  const int sheets = pageCount / 4;
  console.printLine("");
  console.printText("You will need ");
  console.printNumber(sheets, false);
  console.printText(sheets > 1 ? "sheets" : "sheet");
  console.printLine(" of paper.");
}

void askForInputName(Job& job, Platform& platform) {
  Console& console = platform.console();
  if (job.options.soundOn) console.beep();
  console.printText("Enter file name to print: ");
  job.inputName = console.readLine();
  console.printLine("");
  if (job.inputName.empty()) endJob(platform);
}

void askForAlternateOutput(Job& job, Platform& platform) {
  Console& console = platform.console();
  console.printLine("");
  if (job.options.soundOn) console.beep();
  console.printText("Enter alternate output file: ");
  const TextValue answer = console.readLine();
  if (!answer.empty()) job.options.outputName = answer;
  // Opening the output empties it, so a name that reaches the input file by
  // another spelling, a path or a link is refused as well.
  if (sameName(job.options.outputName, job.inputName) ||
      platform.channels().sameExistingFile(job.options.outputName, job.inputName)) {
    console.printLine("Sorry - Can't make INPUT and OUTPUT filenames the same.");
    endJob(platform);
  }
  console.printLine("");
}

// The open that has just run; a failure ends the job with the error report.
void checkOpen(const Job& job, Platform& platform) {
  const std::int16_t failure = platform.channels().errorNumber();
  if (failure != error_code::none) reportError(job, platform, failure);
}

[[noreturn]] void printJob(Job& job, Platform& platform) {
  ChannelTable& channels = platform.channels();
  Console& console = platform.console();
  channels.openChannel(printerChannel, job.options.outputName, OpenMode::output);
  checkOpen(job, platform);
  if (!initializePrinter(job, channels)) reportError(job, platform, channels.errorNumber());

  // The binary mode would create a file that vanished since the analysis
  // and print a booklet of blanks; report it missing instead.
  if (!channels.fileExists(job.inputName)) reportError(job, platform, error_code::fileNotFound);
  channels.openChannel(inputChannel, job.inputName, OpenMode::binary);
  checkOpen(job, platform);

  const PrintOutcome outcome = printBooklet(job, platform);
  // A reader of the transcript alone learns how far the run got.
  console.showStatusRow(job.statusRow);
  if (outcome == PrintOutcome::failed) reportError(job, platform, channels.errorNumber());
  if (!resetPrinter(channels)) reportError(job, platform, channels.errorNumber());
  if (outcome == PrintOutcome::completed) {
    // A failed close can be the first sign of a lost write (a full disk
    // that held back the data), so it comes before the completion message.
    channels.closeChannel(printerChannel);
    if (channels.errorNumber() != error_code::none) reportError(job, platform, channels.errorNumber());
    console.printLine("");
    console.printLine("Printing completed");
    if (job.options.soundOn) console.beep();
  }
  endJob(platform);
}

}  // namespace

void showBanner(Platform& platform) {
  Console& console = platform.console();
  const TextValue rule = copiesOf(79, "\xC4");
  console.moveCursor(25, 1);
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
  console.printLine("/S - sound on");
  console.printLine("/H or /? provides this help message");
}

void reportError(const Job& job, Platform& platform, std::int16_t number) {
  Console& console = platform.console();
  console.printLine("");
  console.printLine("*** Error ***");
  console.beep();
  switch (number) {
    case error_code::deviceTimedOut:
      console.printLine("Device timed out");
      break;
    case error_code::deviceFault:
      console.printLine("Device Fault");
      break;
    case error_code::outOfPaper:
      console.printLine("Out of paper");
      break;
    case error_code::fileNotFound:
      console.printText("File ");
      console.printText(job.inputName);
      console.printLine(" not found");
      break;
    case error_code::diskNotReady:
      console.printLine("Disk drive not ready");
      break;
    default:
      console.printText("Error number ");
      console.printNumber(number, true);
      break;
  }
  pressKeyToExit(platform);
}

void pressKeyToExit(Platform& platform) {
  Console& console = platform.console();
  console.printLine("");
  console.printLine("Press any key to exit.");
  while (console.readKey() == key::none) {
  }
  endJob(platform);
}

void runJob(Platform& platform) {
  Job job;
  Console& console = platform.console();

  showBanner(platform);
  job.commandText = upperCase(platform.commandTail());
  if (!job.commandText.empty()) {
    job.inputName = nameFromCommandLine(job.commandText);
    applyOptions(job.commandText, job.options);
    if (asksForHelp(job.commandText)) {
      showHelp(platform);
      endJob(platform);
    }
  }

  if (job.inputName.empty()) askForInputName(job, platform);
  if (!platform.channels().fileExists(job.inputName)) {
    console.printLine("Does not exist!");
    endJob(platform);
  }
  if (job.options.askAlternateOutput) askForAlternateOutput(job, platform);

  const std::int16_t analysisFailure = analyzePages(job, platform);
  if (analysisFailure != error_code::none) reportError(job, platform, analysisFailure);
  if (job.pageCount % 4 != 0) job.pageCount = job.pageCount - job.pageCount % 4 + 4;

  if (job.options.countOnly) {
    showSheetCount(platform, job.pageCount);
    endJob(platform);
  }
  printJob(job, platform);
}

}  // namespace folix
