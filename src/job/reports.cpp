#include "job/reports.h"

#include <string>
#include <string_view>

#include "options/option_table.h"

namespace folix {

namespace {

// The cause of a failure that came without words of its own: what its
// number means, and the name of the file it was on.
std::string causeOf(const Job& job, const Status& failure) {
  std::string name;
  if (failure.channel() == inputChannel) name = trimRight(job.inputName);
  if (failure.channel() == printerChannel) name = trimRight(job.options.outputName);
  std::string cause;
  switch (failure.number()) {
    case ErrorNumber::deviceTimedOut: cause = "The device did not answer in time"; break;
    case ErrorNumber::deviceFault: cause = "The device reports a fault"; break;
    case ErrorNumber::outOfPaper: cause = "The device reports no paper"; break;
    case ErrorNumber::badChannel: cause = "The file is not open"; break;
    case ErrorNumber::fileNotFound: cause = "The file is not there"; break;
    case ErrorNumber::channelAlreadyOpen: cause = "The file is open already"; break;
    case ErrorNumber::shortWrite: cause = "A write did not complete"; break;
    case ErrorNumber::shortRead: cause = "The text changed after its analysis"; break;
    case ErrorNumber::badName: cause = "The name cannot be opened"; break;
    case ErrorNumber::tooManyFiles: cause = "No file descriptor is free"; break;
    case ErrorNumber::deviceUnavailable: cause = "The device does not exist"; break;
    case ErrorNumber::fileLocked: cause = "Another job is writing the file"; break;
    case ErrorNumber::diskNotReady: cause = "The drive is not ready"; break;
    case ErrorNumber::accessDenied: cause = "Access refused"; break;
    case ErrorNumber::pathNotFound: cause = "A folder on the way does not exist"; break;
    default: cause = "An input or output operation failed"; break;
  }
  return name.empty() ? cause : cause + ": " + name;
}

}  // namespace

void showBanner(Console& console) {
  const TextValue rule = copiesOf(79, "\xC4");
  console.moveCursor(Row{25}, Column{1});
  console.printLine("");
  console.printLine(rule);
  console.printLine("Folix - Orvane Booklet Printing Utility");
  console.printLine(rule);
}

void showHelp(Console& console) {
  for (const TextValue& line : helpLines()) console.printLine(line);
}

void showRefusal(Console& console, const TextValue& refusal) {
  console.printLine(refusal);
  console.printLine("folix --help lists the options");
}

void showVersion(Console& console) { console.printLine("folix " FOLIX_VERSION); }

void showSheetCount(Console& console, int bookletPages, int sectionSheets) {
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

void refuseSameFile(Console& console) { console.printLine("Sorry - Can't make INPUT and OUTPUT filenames the same."); }

void showTextPages(Console& console, std::int64_t textPages) {
  console.printLine("The text has " + numberText(textPages) + " pages: /B prints them all in sections");
}

void reportError(const Job& job, Console& console, const Status& failure, const std::function<void()>& whileWaiting) {
  console.printLine("");
  console.printLine("*** Error ***");
  console.beep();
  switch (failure.number()) {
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
      console.printNumber(numberValue(failure.number()), true);
      break;
  }
  // Every report names its cause, the name involved with it.
  console.printLine(failure.words().empty() ? causeOf(job, failure) : failure.words());
  pressKeyToExit(console, whileWaiting);
}

void pressKeyToExit(Console& console, const std::function<void()>& whileWaiting) {
  console.printLine("");
  console.printLine("Press any key to exit.");
  // A key typed before the report would end the run before it is read.
  console.discardTypeAhead();
  while (console.readKey() == keys::none) {
    if (whileWaiting) whileWaiting();
  }
}

}  // namespace folix
