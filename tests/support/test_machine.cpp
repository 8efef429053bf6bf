#include "support/test_machine.h"

#include <unistd.h>

namespace folix::testing {

void CaptureDisplay::glyph(const Cell& cell) {
  if (!cell.utf8.empty()) {
    transcript += cell.utf8;
  } else {
    transcript.push_back(static_cast<char>(cell.ch));
  }
}

void CaptureDisplay::cellsWritten(int row, int column, const std::vector<Cell>& cells) {
  CellWrite write{row, column, {}, cells.empty() ? 0 : cells.front().attr};
  for (const Cell& cell : cells) write.text.push_back(static_cast<char>(cell.ch));
  cellWrites.push_back(std::move(write));
}

int ScriptedKeyboard::readKey() {
  ++keyReads;
  if (!typedAhead.empty()) {
    const int k = typedAhead.front();
    typedAhead.pop_front();
    return k;
  }
  if (keys.empty()) return 27;
  const int k = keys.front();
  keys.pop_front();
  return k;
}

void ScriptedKeyboard::discardTypedAhead() {
  ++discards;
  if (onDiscard) onDiscard();
  typedAhead.clear();
}

std::optional<TypedLine> ScriptedKeyboard::readLineText() {
  if (lines.empty()) return std::nullopt;
  TypedLine line{lines.front(), lines.front().size() > kLongestAnswer};
  if (line.tooLong) line.text.resize(kLongestAnswer);
  lines.pop_front();
  return line;
}

namespace {

std::vector<TextValue> wordsOf(const TextValue& tail) {
  std::vector<TextValue> words;
  std::size_t start = 0;
  while ((start = tail.find_first_not_of(" \t", start)) != TextValue::npos) {
    const std::size_t end = tail.find_first_of(" \t", start);
    words.push_back(tail.substr(start, end == TextValue::npos ? TextValue::npos : end - start));
    if (end == TextValue::npos) break;
    start = end;
  }
  return words;
}

}  // namespace

TestMachine::TestMachine(const TextValue& commandTail, DeviceMap ports)
    : TestMachine(Arguments{wordsOf(commandTail)}, std::move(ports)) {}

TestMachine::TestMachine(Arguments arguments, DeviceMap ports)
    : console(display, keyboard), machine{console,      system,
                                          clock,        std::move(arguments.words),
                                          Paper{},      std::move(ports),
                                          std::nullopt, ConfigPlace{},  // no configuration file unless a test names one
                                          STDIN_FILENO, false,
                                          "/tmp"} {}

Status MemoryOutput::append(std::string_view bytes) {
  waiting.append(bytes);
  return {};
}

Status MemoryOutput::flush() {
  ++flushes;
  const std::size_t room = failAfter > sent.size() ? failAfter - sent.size() : 0;
  if (waiting.size() > room) {
    sent.append(waiting, 0, room);
    waiting.clear();
    return Status(failWith, Operation::write, printerChannel);
  }
  sent += waiting;
  waiting.clear();
  return {};
}

Status MemoryOutput::close() { return flush(); }

std::string TestMachine::screenText(int row, int column, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) {
    const int index = (row - 1) * ScreenModel::columns + (column - 1) + i;
    text.push_back(
        static_cast<char>(screen().cell(index / ScreenModel::columns + 1, index % ScreenModel::columns + 1).ch));
  }
  return text;
}

}  // namespace folix::testing
