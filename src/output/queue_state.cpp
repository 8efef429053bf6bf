#include "output/queue_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "text/text_value.h"

namespace folix {

namespace {

// "name/instance" names the queue "name".
std::string queueOfDestination(std::string_view destination) {
  return std::string(destination.substr(0, destination.find('/')));
}

// The queue of the last Default line of an lpoptions file, or empty.
std::string lpoptionsDefault(System& system, const std::string& path) {
  std::string content;
  if (readSmallFile(system, path, content).failed()) return {};
  std::string found;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string text = trimBlanksAndTabs(std::string_view(content).substr(start, end - start));
    start = end + 1;
    if (text.size() > 8 && lowerCase(text.substr(0, 7)) == "default" && (text[7] == ' ' || text[7] == '\t')) {
      const std::string rest = trimBlanksAndTabs(text.substr(8));
      const std::string destination = rest.substr(0, rest.find_first_of(" \t"));
      if (!destination.empty()) found = queueOfDestination(destination);
    }
  }
  return found;
}

// A reason may carry the suffix of its severity (-report, -warning, -error).
bool hasReason(const QueueState& state, std::string_view reason) {
  return std::any_of(state.reasons.begin(), state.reasons.end(), [reason](const std::string& given) {
    return given.rfind(reason, 0) == 0 && (given.size() == reason.size() || given[reason.size()] == '-');
  });
}

bool outOfPaper(const QueueState& state) { return hasReason(state, "media-empty"); }

// "in N s", or "later" where N is not known.
std::string inSeconds(int seconds) { return seconds >= 0 ? "in " + std::to_string(seconds) + " s" : "later"; }

std::string fillIn(std::string text, const JobProgress& progress, const std::string& job, const std::string& queue) {
  const std::pair<const char*, std::string> fields[] = {{"{job}", job},
                                                        {"{queue}", queue},
                                                        {"{left}", inSeconds(progress.retryIn)},
                                                        {"{again}", inSeconds(progress.retryInterval)}};
  for (const auto& [field, value] : fields) {
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
      text.replace(at, std::strlen(field), value);
    }
  }
  return text;
}

// What the server says of the situation in its own words.
std::string serverWords(QueueSituation situation, const JobProgress& progress) {
  switch (situation) {
    case QueueSituation::canceled:
    case QueueSituation::aborted: return progress.jobMessage;
    case QueueSituation::held: {
      const auto& reasons = progress.jobReasons;
      if (std::find(reasons.begin(), reasons.end(), "job-hold-until-specified") != reasons.end()) {
        return "held until released";
      }
      std::string words;
      for (const std::string& reason : reasons) words += (words.empty() ? "" : ", ") + reason;
      return !progress.jobMessage.empty() ? progress.jobMessage : words;
    }
    default: return stateWords(progress.queue);
  }
}

}  // namespace

std::string stateWords(const QueueState& state) {
  if (!state.message.empty()) return state.message;
  std::string words;
  for (const std::string& reason : state.reasons) {
    if (!words.empty()) words += ", ";
    words += reason;
  }
  return words;
}

std::string withWords(std::string text, const std::string& words) {
  if (!words.empty()) text += ": " + words;
  return text;
}

Status blockedPrinter(const std::string& queue, const QueueState& state) {
  if (outOfPaper(state)) {
    return Status(ErrorNumber::outOfPaper, Operation::open, printerChannel,
                  withWords("Queue " + queue + " is out of paper", stateWords(state)));
  }
  if (state.printer == PrinterState::stopped) {
    return Status(ErrorNumber::deviceFault, Operation::open, printerChannel,
                  withWords("Queue " + queue + " is stopped", stateWords(state)));
  }
  return {};
}

const std::vector<SituationEntry>& situationTable() {
  using S = QueueSituation;
  using E = WaitEnding;
  constexpr ErrorNumber none = ErrorNumber::none;
  constexpr ErrorNumber fault = ErrorNumber::deviceFault;
  constexpr ErrorNumber late = ErrorNumber::deviceTimedOut;
  constexpr const char* stillQueued =
      "Job {job} stays queued and will print when the printer is back (lpstat -o {queue})";
  static const std::vector<SituationEntry> table = {
      {S::waiting, "pending", "Job waiting", "", E::waits, none, "", false},
      {S::printing, "processing", "Job printing", "", E::waits, none, "", false},
      {S::completed, "completed", "Job printed", "", E::completes, none, "", false},
      {S::canceled, "canceled", "Job canceled", "", E::fails, fault, "Job {job} was canceled", true},
      {S::aborted, "aborted", "Job aborted", "", E::fails, fault, "Job {job} was aborted", true},
      {S::stopped, "stopped", "Stopped", "", E::cancels, fault, "Queue {queue} is stopped", true},
      {S::paused, "paused", "Stopped", "", E::cancels, fault, "Queue {queue} is stopped", true},
      {S::outOfPaper, "media-empty", "Out of paper", "", E::cancels, ErrorNumber::outOfPaper,
       "Queue {queue} is out of paper", true},
      {S::printingNoPaper, "media-empty", "Out of paper", "Out of paper", E::waits, none, "", true},
      {S::offline, "offline", "Printer offline", "Printer offline", E::stalls, late, stillQueued, false},
      {S::connecting, "connecting-to-device", "Reaching printer", "Reaching the printer", E::stalls, late, stillQueued,
       false},
      {S::heldForRetry, "held: resources-are-not-ready", "Held: retry {left}",
       "Job held: the printer could not be reached; CUPS tries again {again}", E::stalls, late, stillQueued, false},
      {S::held, "held", "Job held", "Job held", E::stalls, late,
       "Job {job} stays queued, held on the server (lpstat -o {queue})", false},
  };
  return table;
}

const SituationEntry& entryOf(QueueSituation situation) {
  const auto& table = situationTable();
  return *std::find_if(table.begin(), table.end(),
                       [situation](const SituationEntry& entry) { return entry.situation == situation; });
}

QueueSituation situationOf(const JobProgress& progress) {
  const QueueState& printer = progress.queue;
  switch (progress.job) {
    case JobState::completed: return QueueSituation::completed;
    case JobState::canceled: return QueueSituation::canceled;
    case JobState::aborted: return QueueSituation::aborted;
    default: break;
  }
  const bool printing = progress.job == JobState::processing;
  if (outOfPaper(printer)) return printing ? QueueSituation::printingNoPaper : QueueSituation::outOfPaper;
  // What the printer meets while it prints is its own business; a printer
  // that CUPS stops sends its job back to pending.
  if (!printing) {
    if (hasReason(printer, "paused")) return QueueSituation::paused;
    if (printer.printer == PrinterState::stopped || progress.job == JobState::stopped) return QueueSituation::stopped;
  }
  if (hasReason(printer, "offline")) return QueueSituation::offline;
  if (hasReason(printer, "connecting-to-device")) return QueueSituation::connecting;
  if (progress.job == JobState::held) {
    const bool unreachable =
        progress.retryInterval >= 0 || std::find(progress.jobReasons.begin(), progress.jobReasons.end(),
                                                 "resources-are-not-ready") != progress.jobReasons.end();
    return unreachable ? QueueSituation::heldForRetry : QueueSituation::held;
  }
  return printing ? QueueSituation::printing : QueueSituation::waiting;
}

std::string queueStatusText(const JobProgress& progress, std::size_t width) {
  const QueueSituation situation = situationOf(progress);
  std::string text = fillIn(entryOf(situation).row, progress, {}, {});
  if (situation == QueueSituation::stopped || situation == QueueSituation::paused) {
    text = withWords(text, serverWords(situation, progress));
  }
  // Only printable single bytes reach the screen cells.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  if (text.size() > width) text.resize(width);
  return text;
}

std::string queueTranscriptLine(const JobProgress& progress) {
  const QueueSituation situation = situationOf(progress);
  const SituationEntry& entry = entryOf(situation);
  if (*entry.line == '\0') return {};
  std::string line = fillIn(entry.line, progress, {}, {});
  if (situation != QueueSituation::heldForRetry) line = withWords(line, serverWords(situation, progress));
  // The server's words reach a terminal too: no control byte among them.
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

std::string queueEndWords(const JobProgress& progress, const std::string& job, const std::string& queue) {
  const QueueSituation situation = situationOf(progress);
  const SituationEntry& entry = entryOf(situation);
  const std::string text = fillIn(entry.endText, progress, job, queue);
  return entry.withWords ? withWords(text, serverWords(situation, progress)) : text;
}

std::string clientDefaultQueueName(System& system) {
  if (const char* lpdest = std::getenv("LPDEST"); lpdest != nullptr && *lpdest != '\0') {
    return queueOfDestination(lpdest);
  }
  if (const char* printer = std::getenv("PRINTER");
      printer != nullptr && *printer != '\0' && std::strcmp(printer, "lp") != 0) {
    return queueOfDestination(printer);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    std::string found = lpoptionsDefault(system, std::string(home) + "/.cups/lpoptions");
    if (!found.empty()) return found;
  }
  // libcups reads its server root from CUPS_SERVERROOT, else /etc/cups.
  const char* root = std::getenv("CUPS_SERVERROOT");
  return lpoptionsDefault(system, std::string(root != nullptr && *root != '\0' ? root : "/etc/cups") + "/lpoptions");
}

}  // namespace folix
