#include "job/job_driver.h"

#include <memory>
#include <string_view>

#include "booklet/print_run.h"
#include "job/job.h"
#include "job/job_output.h"
#include "job/prompts.h"
#include "job/reports.h"
#include "options/command_line.h"
#include "os/files.h"
#include "pagination/page_analysis.h"
#include "printer/pcl5_writer.h"
#include "printer/pdf_plugin.h"

namespace folix {

namespace {

JobEnd failedWith(const Job& job, Console& console, const Status& failure) {
  reportError(job, console, failure);
  return JobEnd::errorReport;
}

JobEnd printJob(const Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;
  std::unique_ptr<Output> output;
  // A queue job still open when the run fails is canceled before the
  // report, and what was printed before the failure goes out before its
  // key wait; a second failure there has nowhere to go.
  auto failed = [&](const Status& status) {
    if (output) {
      output->abandon();
      static_cast<void>(output->flush());
    }
    return failedWith(job, console, status);
  };

  // The PDF writer is a plugin, loaded before any file is made or job
  // created, so that its absence leaves nothing behind.
  PdfLanguageFactory newPdfLanguage = nullptr;
  const LanguageReady ready = [&](PrinterKind kind) {
    return kind == PrinterKind::pdf ? loadPdfPlugin(machine.system, machine.pdfPluginFolders, newPdfLanguage)
                                    : Status{};
  };
  PrinterKind kind = PrinterKind::pcl5;
  if (const Status s = openJobOutput(job, machine, ready, output, kind); !s.ok()) return failed(s);
  const PrintSetup setup{job.paper.size,          job.options.duplex, job.options.wrapLines,
                         job.pages.bareLineFeeds, job.pages.utf8Text, job.bookletPages / 2};
  std::unique_ptr<PrinterLanguage> language;
  if (kind == PrinterKind::pdf) {
    language.reset(newPdfLanguage(output.get(), &setup, pdfFontFamily, job.inputName.c_str()));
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
  const BookletJob booklet{options, job.pages, job.bookletPages, job.inputName, kind == PrinterKind::pdf ? "PDF" : ""};
  const Status printed = printBooklet(booklet, reader, *language, *output, console, machine.clock);
  // A reader of the transcript alone learns how far the run got.
  console.showStatusRow(Row{job.pages.statusRow});
  if (printed.isAbandoned()) return JobEnd::abandoned;
  if (!printed.ok()) return failed(printed);

  // A failed close can be the first sign of a lost write (a full disk that
  // held back the data), so it comes before the completion message.
  if (const Status s = output->close(); !s.ok()) return failed(s);
  console.printLine("");
  console.printLine("Printing completed");
  if (job.options.soundOn) console.beep();
  return JobEnd::completed;
}

JobEnd runSteps(Job& job, Machine& machine, InputFile& input) {
  Console& console = machine.console;

  const CommandLine commandLine = readCommandLine(machine.arguments, machinePathTest(machine.system));
  if (commandLine.version && !commandLine.help) {
    showVersion(console);
    return JobEnd::version;
  }
  showBanner(console);
  job.commandText = commandLine.optionText;
  job.inputName = commandLine.inputName;
  applyOptions(job.commandText, job.options);
  job.options.language = commandLine.language;
  if (commandLine.help) {
    showHelp(console);
    return JobEnd::help;
  }

  if (job.inputName.empty() && !askForInputName(job, machine)) return JobEnd::emptyName;
  ErrorNumber lookup = ErrorNumber::none;
  if (!fileExists(machine.system, job.inputName, &lookup)) {
    // Out of descriptors the file may well be there: say why instead.
    if (lookup != ErrorNumber::none) return failedWith(job, console, Status(lookup, Operation::open, inputChannel));
    console.printLine("Does not exist!");
    return JobEnd::inputMissing;
  }
  if (job.options.askAlternateOutput && !askForAlternateOutput(job, machine)) return JobEnd::sameNameRefused;

  job.paper = machine.paper;
  // Said before the analysis display, whose status row must not scroll away.
  if (!job.options.countOnly && job.paper.size == PaperSize::other) {
    console.printLine("Paper " + job.paper.name + " is neither letter nor A4: printing the letter layout");
  }

  // The file name prints in every header, so it takes part in the choice of
  // UTF-8 as well.
  const LineRules rules{job.options.wrapLines, standardLineWidth,
                        job.options.showFileName ? std::string_view(job.inputName) : std::string_view()};
  if (const Status s = analyzePages(job.inputName, rules, input, console, job.pages); !s.ok()) {
    return failedWith(job, console, s);
  }
  job.bookletPages = (job.pages.pagesFound + 3) / 4 * 4;

  if (job.options.countOnly) {
    showSheetCount(console, job.bookletPages, job.options.sectionSheets);
    return JobEnd::sheetReport;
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
    case JobEnd::sameNameRefused:
    case JobEnd::errorReport:
    case JobEnd::abandoned: return 1;
  }
  return 1;
}

}  // namespace folix
