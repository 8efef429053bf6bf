// Where a job's text comes from: a file read where it lies, or a stream
// (standard input, a pipe, a process substitution) kept in a copy first.
#pragma once

#include <cstdint>
#include <string>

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

// The encoding input's text is read in before everything else: asked, when
// the user named one (--encoding); else UTF-16 for a text that starts with
// its byte-order mark; else the locale's encoding (Machine::localeEncoding)
// for a text that is not valid UTF-8; else none, and the text is read as it
// is. Fails as reading input fails.
Status textEncodingOf(Machine& machine, const std::string& asked, InputFile& input, std::string& encoding);

// Decodes input's text from encoding into a copy in UTF-8, made in the
// machine's temporary folder a block at a time, which input then reads.
// failedAt is the offset (from 0) of the first byte that is no part of a
// character of the encoding, and input is then closed; else -1.
Status decodeIntoCopy(Machine& machine, const std::string& encoding, InputFile& input, std::int64_t& failedAt);

}  // namespace folix
