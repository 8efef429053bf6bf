#include "job/prompts.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "job/job_output.h"
#include "job/name_completion.h"
#include "job/reports.h"
#include "options/command_line.h"
#include "os/files.h"
#include "os/home_folder.h"
#include "os/name_resolution.h"
#include "output/queue_names.h"
#include "terminal/answer_history.h"

namespace folix {

namespace {

// The prompts' names in the history file.
constexpr std::string_view kInputPrompt = "input";
constexpr std::string_view kOutputPrompt = "output";

// The answers kept between runs, where the answer is typed at the
// program's own editor; a redirected input has none, and touches no file.
AnswerHistory historyFor(const Machine& machine) {
  if (!machine.console.editsLines()) return AnswerHistory(machine.system, {});
  return AnswerHistory(machine.system, historyPath(std::getenv("XDG_STATE_HOME"), homeFolder()));
}

// Asks with editing; the answer typed is kept as it was typed ("~" and
// all). The history is a help: a file that cannot be written stops no job.
TypedLine ask(Machine& machine, std::string_view prompt, Completer complete) {
  AnswerHistory history = historyFor(machine);
  const TypedLine line = machine.console.readLine({std::move(complete), history.answers(prompt)});
  if (!line.tooLong) static_cast<void>(history.add(prompt, line.text));
  return line;
}

}  // namespace

Status answerTooLong(int channel) { return Status(ErrorNumber::badName, Operation::open, channel, "Name too long"); }

PromptEnd askForInputName(Job& job, Machine& machine) {
  Console& console = machine.console;
  if (job.options.soundOn) console.beep();
  console.printText("Enter file name to print: ");
  const TextValue home = homeFolder();
  System& system = machine.system;
  const TypedLine line = ask(machine, kInputPrompt,
                             [&system, &home](std::string_view typed) { return completeName(system, typed, home); });
  if (line.tooLong) return PromptEnd::tooLong;
  // The header and the messages show the name as typed, "~" and all.
  job.shownName = line.text;
  job.inputName = withHomeFolder(line.text, home);
  console.printLine("");
  return job.inputName.empty() ? PromptEnd::declined : PromptEnd::answered;
}

PromptEnd askForAlternateOutput(Job& job, Machine& machine) {
  Console& console = machine.console;
  const bool asked = !job.options.outputGiven;
  if (asked) {
    console.printLine("");
    if (job.options.soundOn) console.beep();
    console.printText("Enter alternate output file: ");
    const TextValue home = homeFolder();
    // The server is asked once, at the first Tab after "lp:".
    std::optional<std::vector<std::string>> queues;
    const TypedLine line = ask(machine, kOutputPrompt, [&](std::string_view typed) {
      if (!startsWithQueuePrefix(typed)) return completeName(machine.system, typed, home);
      if (!queues) queues = machine.queues ? queueNames(machine.queues->server) : std::vector<std::string>{};
      return completeQueueName(typed, *queues);
    });
    if (line.tooLong) return PromptEnd::tooLong;
    const TextValue answer = withHomeFolder(line.text, home);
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
    refuseSameFile(console);
    return PromptEnd::declined;
  }
  if (asked) console.printLine("");
  return PromptEnd::answered;
}

}  // namespace folix
