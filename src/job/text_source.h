// Where a job's text comes from: a file read where it lies, or a stream
// (standard input, a pipe, a process substitution) kept in a copy first.
#pragma once

#include "job/machine.h"
#include "os/input_file.h"
#include "text/text_value.h"

namespace folix {

enum class TextSource {
  file,           // a file, read where it lies
  standardInput,  // "-", or a name of what standard input is open on
  stream,         // a FIFO named: a pipe, a process substitution
};

// What name reaches: "-", or a name of the very file, pipe or terminal that
// standardInput is open on (/dev/stdin, /proc/self/fd/0), is standard input;
// a FIFO is a stream; anything else (a missing name too) a file.
TextSource textSourceOf(System& system, const TextValue& name, int standardInput);

// The name the header line and a queue's job show: the --title, else
// "(standard input)" for standard input, else the input name as typed.
TextValue shownNameOf(const TextValue& inputName, TextSource source, const TextValue& title);

// Opens input on a copy of the stream (standard input, or name opened for
// reading), made in the machine's temporary folder.
Status openStreamCopy(Machine& machine, TextSource source, const TextValue& name, InputFile& input);

}  // namespace folix
