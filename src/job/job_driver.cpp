#include "job/job_driver.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "booklet/binding.h"
#include "booklet/booklet_order.h"
#include "booklet/half_page.h"
#include "booklet/print_run.h"
#include "job/job.h"
#include "job/job_output.h"
#include "job/prompts.h"
#include "job/reports.h"
#include "job/test_sheet.h"
#include "options/command_line.h"
#include "options/config_file.h"
#include "os/files.h"
#include "pagination/page_analysis.h"
#include "printer/pcl5_writer.h"
#include "printer/pdf_plugin.h"
#include "text/columns.h"

namespace folix {

namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

JobEnd failedWith(const Job& job, Console& console, const Status& failure) {
  reportError(job, console, failure);
  return JobEnd::errorReport;
}

// The run stopped at the user's word: what was not printed is said, for
// the paper in the tray is no sign of it.
JobEnd abandonedWith(Console& console, const Status& abandoned) {
  console.printLine("");
  console.printLine("Printing abandoned: " + abandoned.words());
  return JobEnd::abandoned;
}

JobEnd printJob(const Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;
  std::unique_ptr<Output> output;
  // A queue job still open when the run fails is canceled before the
  // report, and what was printed before the failure goes out before its
  // key wait; a second failure there has nowhere to go. A cancel the
  // server did not confirm is tried again while the report waits for its
  // key, and after it until its time is up.
  auto failed = [&](const Status& status) {
    if (!output) return failedWith(job, console, status);
    output->abandon();
    static_cast<void>(output->flush());
    reportError(job, console, status, [&] { output->retryCancel(); });
    output->settleCancel();
    return JobEnd::errorReport;
  };

  std::optional<FileIdentity> inputIdentity;
  if (FileIdentity identity; input.identity(identity.device, identity.inode)) inputIdentity = identity;
  // The PDF writer is a plugin, loaded before any file is made or job
  // created, so that its absence leaves nothing behind.
  PdfLanguageFactory newPdfLanguage = nullptr;
  const LanguageReady ready = [&](PrinterKind kind) {
    return kind == PrinterKind::pdf ? loadPdfPlugin(machine.system, machine.pdfPluginFolders, newPdfLanguage)
                                    : Status{};
  };
  PrinterKind kind = PrinterKind::pcl5;
  if (const Status s = openJobOutput(job, machine, inputIdentity, ready, output, kind); !s.ok()) {
    // Found only now that the file is open: a name that reached the input
    // after the prompt, or one no name test can see (/proc/self/fd/N).
    if (s.isRefused()) {
      refuseSameFile(console);
      return JobEnd::sameNameRefused;
    }
    if (s.isAbandoned()) return abandonedWith(console, s);
    return failed(s);
  }
  const PrintSetup setup{job.paper.size,          job.options.duplex, job.options.wrapLines,
                         job.pages.bareLineFeeds, job.pages.utf8Text, job.bookletPages / 2};
  std::unique_ptr<PrinterLanguage> language;
  if (kind == PrinterKind::pdf) {
    language.reset(newPdfLanguage(output.get(), &setup, pdfFontFamily, job.shownName.c_str()));
    if (language == nullptr) {
      return failed(Status(ErrorNumber::deviceIoError, Operation::open, printerChannel, "The PDF writer cannot start"));
    }
  } else {
    language = std::make_unique<Pcl5Writer>(*output, setup);
  }
  output->armInterruptReset(language->interruptReset());

  // A PDF that is not a queue's holds every side in one document, in the
  // order a duplex printer needs: nothing is printed yet, so no paper waits
  // to be turned.
  JobOptions options = job.options;
  if (kind == PrinterKind::pdf && !output->passesAreJobs()) options.duplex = true;
  // The input is still open on the file the analysis read: a file renamed,
  // removed or replaced since cannot slip in under the same name.
  PageReader reader(job.pages.pageTable, input);
  const BookletJob booklet{
      options, job.pages, job.bookletPages, job.shownName, kind == PrinterKind::pdf ? "PDF" : "", job.paper.size};
  const Status printed = printBooklet(booklet, reader, *language, *output, console, machine.clock);
  // A reader of the transcript alone learns how far the run got.
  console.showStatusRow(Row{job.pages.statusRow});
  if (printed.isAbandoned()) return abandonedWith(console, printed);
  if (!printed.ok()) return failed(printed);

  // A failed close can be the first sign of a lost write (a full disk that
  // held back the data), so it comes before the completion message.
  if (const Status s = output->close(); !s.ok()) return failed(s);
  console.printLine("");
  console.printLine("Printing completed");
  // Every page printed was checked against its analysis, so text written
  // behind the analysed end is only worth a word.
  if (std::int64_t length = 0; input.length(length).ok() && length > job.pages.textLength) {
    console.printLine(job.shownName + " grew while printing: the booklet holds it as it was analysed");
  }
  if (job.options.soundOn) console.beep();
  return JobEnd::completed;
}

// The options of the configuration file under those of the command line;
// false, after the file's refusal, when the file cannot be used.
bool chooseOptions(const CommandLine& line, Machine& machine, JobOptions& options) {
  OptionChoices choices;
  if (!line.choices.noConfig) {
    const ConfigFile config = readConfigFile(machine.system, machine.config);
    if (!config.refusal.empty()) {
      for (const TextValue& text : config.refusal) machine.console.printLine(text);
      return false;
    }
    applySettings(config.settings, choices);
    // /A on the command line asks, whatever output the file names.
    if (line.choices.job.askAlternateOutput) choices.job.outputGiven = false;
  }
  applySettings(line.settings, choices);
  options = choices.job;
  return true;
}

// A text in another encoding is read as UTF-8 from here on. The analysis
// would open a file itself: its failure then comes below the line it
// starts with.
JobEnd decodeText(Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;
  if (!input.isOpen()) {
    if (const Status s = input.open(job.inputName); !s.ok()) {
      console.printLine("");
      return failedWith(job, console, s);
    }
  }
  std::string encoding;
  if (const Status s = textEncodingOf(machine, job.options.encoding, input, encoding); !s.ok()) {
    static_cast<void>(input.close());
    console.printLine("");
    return failedWith(job, console, s);
  }
  if (encoding.empty()) return JobEnd::completed;
  std::int64_t failedAt = -1;
  if (const Status s = decodeIntoCopy(machine, encoding, input, failedAt); !s.ok()) {
    static_cast<void>(input.close());
    console.printLine("");
    return failedWith(job, console, s);
  }
  if (failedAt >= 0) {
    console.printLine("");
    console.printLine(job.shownName + ": byte " + numberText(failedAt + 1) + " is not " + encoding +
                      " text: not printed");
    return JobEnd::undecodable;
  }
  return JobEnd::completed;
}

JobEnd analyzeAndPrint(Job& job, Machine& machine, InputFile& input);

// The test sheet is a job of its own: no text to name, its own pages, and
// every output a text's job has.
JobEnd runTestSheet(Job& job, Machine& machine, InputFile& input) {
  if (!job.inputName.empty()) {
    machine.console.printLine("The test sheet prints no file: leave out " + job.inputName);
    return JobEnd::refused;
  }
  job.options = testSheetOptions(job.options);
  job.source = TextSource::standardInput;
  job.shownName = job.options.title.empty() ? TextValue(kTestSheetName) : job.options.title;
  return analyzeAndPrint(job, machine, input);
}

JobEnd runSteps(Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;

  const CommandLine commandLine = readCommandLine(machine.arguments, machinePathTest(machine.system));
  if (!commandLine.refusal.empty()) {
    showBanner(console);
    showRefusal(console, commandLine.refusal);
    return JobEnd::refused;
  }
  if (commandLine.choices.version && !commandLine.choices.help) {
    showVersion(console);
    return JobEnd::version;
  }
  if (commandLine.choices.help) {
    showBanner(console);
    showHelp(console);
    return JobEnd::help;
  }
  // Read before anything is shown: a file that cannot be used stops the run.
  if (!chooseOptions(commandLine, machine, job.options)) return JobEnd::refused;
  showBanner(console);
  job.inputName = commandLine.inputName;
  if (job.options.testSheet) return runTestSheet(job, machine, input);

  if (job.inputName.empty()) {
    const PromptEnd asked = askForInputName(job, machine);
    if (asked == PromptEnd::tooLong) return failedWith(job, console, answerTooLong(inputChannel));
    if (asked == PromptEnd::declined) return JobEnd::emptyName;
  }
  job.source = textSourceOf(machine.system, job.inputName, machine.standardInput);
  if (job.source == TextSource::standardInput && machine.standardInputIsTerminal) {
    console.printLine("Standard input is a terminal: pipe the text in, or name its file");
    return JobEnd::refused;
  }
  // The name as typed at the prompt ("~" unexpanded), or on the command line.
  job.shownName = shownNameOf(job.shownName.empty() ? job.inputName : job.shownName, job.source, job.options.title);
  ErrorNumber lookup = ErrorNumber::none;
  if (job.source == TextSource::file && !fileExists(machine.system, job.inputName, &lookup)) {
    // Out of descriptors the file may well be there: say why instead.
    if (lookup != ErrorNumber::none) return failedWith(job, console, Status(lookup, Operation::open, inputChannel));
    console.printLine("Does not exist!");
    console.printLine(notAFileWords(machine.system, job.inputName));
    return JobEnd::inputMissing;
  }
  return analyzeAndPrint(job, machine, input);
}

// The output, the analysis and the print run of a text that is there to
// read.
JobEnd analyzeAndPrint(Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;
  if (job.options.askAlternateOutput || job.options.outputGiven) {
    const PromptEnd asked = askForAlternateOutput(job, machine);
    if (asked == PromptEnd::tooLong) return failedWith(job, console, answerTooLong(printerChannel));
    if (asked == PromptEnd::declined) return JobEnd::sameNameRefused;
  }

  job.paper = machine.paper;
  // Said before the analysis display, whose status row must not scroll away.
  if (!job.options.countOnly && job.paper.size == PaperSize::other) {
    console.printLine("Paper " + job.paper.name + " is neither letter nor A4: printing the letter layout");
  }
  if (const TextValue binding = bindingSummary(job.options); !binding.empty()) {
    console.printLine("Binding: " + binding);
  }

  // The file name prints in every header, so it takes part in the choice of
  // UTF-8 as well. Folded in sections, a booklet takes any number of pages;
  // as one, the sheet count tells how many the whole text would need.
  LineRules rules;
  rules.wrapLines = job.options.wrapLines;
  const TextValue headerName = job.options.showFileName ? printableText(job.shownName) : TextValue{};
  rules.headerText = headerName;
  rules.limit = PageLimit{job.options.sectionSheets > 0 ? 0 : maxPages, job.options.countOnly};
  rules.checksums = !job.options.countOnly;
  if (job.options.testSheet) {
    if (const Status s = openTestSheet(machine, job.options, input); !s.ok()) return failedWith(job, console, s);
  } else if (job.source != TextSource::file) {
    if (const Status s = openStreamCopy(machine, job.source, job.inputName, input); !s.ok()) {
      return failedWith(job, console, s);
    }
  }
  // The test sheet is the program's own text, in ASCII.
  if (!job.options.testSheet) {
    if (const JobEnd end = decodeText(job, machine, input); end != JobEnd::completed) return end;
  }
  if (const Status s = analyzePages(job.inputName, rules, input, console, job.pages); !s.ok()) {
    return failedWith(job, console, s);
  }
  if (job.pages.content == TextContent::empty) {
    console.printLine(job.shownName + " is empty: nothing to print");
    // Nothing to print is the sheet count's answer too.
    return job.options.countOnly ? JobEnd::sheetReport : JobEnd::emptyInput;
  }
  if (job.pages.content == TextContent::binary) {
    console.printLine(job.shownName + " is a binary file: not printed");
    return JobEnd::binaryInput;
  }
  job.bookletPages = (job.pages.pagesFound + 3) / 4 * 4;
  // A name shortened for its room starts with "…", which the printer's own
  // symbol set need not hold: ASCII text under an ASCII name then goes out
  // as UTF-8, which leaves it as it is and selects a set that has "…".
  if (!job.pages.utf8Text && job.pages.asciiText && isAscii(headerName) &&
      headerShortensName(job.options, headerName, false, job.bookletPages)) {
    job.pages.utf8Text = true;
  }

  // Binding that would move text off the sheet or onto the fold is refused
  // before anything is printed.
  if (const std::vector<TextValue> refusal = bindingRefusal(job.options, layoutOf(job.paper.size), job.bookletPages);
      !refusal.empty()) {
    for (const TextValue& line : refusal) console.printLine(line);
    return JobEnd::refused;
  }
  showTextSummary(console, job.pages.summary);
  if (job.options.countOnly) {
    showSheetCount(console, job.bookletPages, job.options.sectionSheets);
    if (job.pages.limitReached) showTextPages(console, job.pages.textPages);
    return JobEnd::sheetReport;
  }
  // Refused before anything is printed: a sheet the booklet lacks would
  // leave a reprint short of what the user meant to mend.
  if (const int beyond = sheetBeyond(job.options.sheets, job.bookletPages / 4); beyond > 0) {
    const int sheets = job.bookletPages / 4;
    console.printLine("Sheet " + numberText(beyond) + " is beyond the booklet's " + numberText(sheets) +
                      (sheets == 1 ? " sheet" : " sheets") + ": nothing printed");
    return JobEnd::refused;
  }
  return printJob(job, machine, input);
}

}  // namespace

JobEnd runJob(Machine& machine) {
  Job job;
  InputFile input(machine.system);
  const JobEnd end = runSteps(job, machine, input);
  // The job has ended: nothing is left to report a failed close to.
  if (input.isOpen()) static_cast<void>(input.close());
  machine.console.flush();
  return end;
}

int exitStatus(JobEnd end) {
  switch (end) {
    case JobEnd::completed:
    case JobEnd::sheetReport:
    case JobEnd::help:
    case JobEnd::version:
    case JobEnd::emptyName: return 0;
    case JobEnd::inputMissing:
    case JobEnd::emptyInput:
    case JobEnd::binaryInput:
    case JobEnd::undecodable:
    case JobEnd::sameNameRefused:
    case JobEnd::errorReport:
    case JobEnd::abandoned: return 1;
    case JobEnd::refused: return 2;
  }
  return 1;
}

}  // namespace folix
