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

bool outOfPaper(const QueueState& state) {
  return std::any_of(state.reasons.begin(), state.reasons.end(),
                     [](const std::string& reason) { return reason.rfind("media-empty", 0) == 0; });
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

std::string queueStatusText(const JobProgress& progress, std::size_t width) {
  std::string text;
  if (progress.queue.printer == PrinterState::stopped || progress.job == JobState::stopped) {
    text = withWords("Stopped", stateWords(progress.queue));
  } else if (outOfPaper(progress.queue)) {
    text = "Out of paper";
  } else {
    switch (progress.job) {
      case JobState::pending: text = "Job waiting"; break;
      case JobState::held: text = "Job held"; break;
      case JobState::processing: text = "Job printing"; break;
      case JobState::completed: text = "Job printed"; break;
      case JobState::canceled: text = "Job canceled"; break;
      case JobState::aborted: text = "Job aborted"; break;
      case JobState::stopped: break;
    }
  }
  // Only printable single bytes reach the screen cells.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  if (text.size() > width) text.resize(width);
  return text;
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
