#include "job/prompts.h"

#include "job/job_output.h"
#include "job/name_completion.h"
#include "options/command_line.h"
#include "os/files.h"
#include "os/home_folder.h"
#include "os/name_resolution.h"

namespace folix {

namespace {

// What a Tab completes at both prompts: file names.
Completer fileNames(System& system) {
  return [&system](std::string_view typed) { return completeName(system, typed); };
}

}  // namespace

bool askForInputName(Job& job, Machine& machine) {
  Console& console = machine.console;
  if (job.options.soundOn) console.beep();
  console.printText("Enter file name to print: ");
  job.shownName = console.readLine(fileNames(machine.system));
  job.inputName = withHomeFolder(job.shownName, homeFolder());
  console.printLine("");
  return !job.inputName.empty();
}

bool askForAlternateOutput(Job& job, Machine& machine) {
  Console& console = machine.console;
  const bool asked = !job.options.outputGiven;
  if (asked) {
    console.printLine("");
    if (job.options.soundOn) console.beep();
    console.printText("Enter alternate output file: ");
    const TextValue answer = withHomeFolder(console.readLine(fileNames(machine.system)), homeFolder());
    // Blanks alone name nothing: the output stays the port.
    if (answer.find_first_not_of(" \t") != TextValue::npos) job.options.outputName = answer;
  } else {
    job.options.outputName = withHomeFolder(job.options.outputName, homeFolder());
  }
  // Opening the output empties it, so a name that reaches the input file by
  // another spelling, a path or a link is refused as well.
  if (sameName(job.options.outputName, job.inputName) ||
      sameExistingFile(machine.system, pathOfOutputName(job.options.outputName, machine),
                       resolveName(machine.system, job.inputName))) {
    console.printLine("Sorry - Can't make INPUT and OUTPUT filenames the same.");
    return false;
  }
  if (asked) console.printLine("");
  return true;
}

}  // namespace folix
