// A text that comes as a stream (standard input, a pipe, a process
// substitution) kept in a file of its own, so that it can be read at
// positions as often as a booklet needs.
#pragma once

#include <string>
#include <string_view>

#include "os/status.h"
#include "os/system.h"

namespace folix {

// Copies what fd delivers, up to its end and as it comes (never more than
// a buffer in memory), into a new file in folder that no name reaches:
// O_TMPFILE, or where the file system has none a file removed as soon as
// it is made. copy is then the copy's descriptor, open for reading and
// writing, and the copy holds everything read. A failure to read fd has
// its number on the input channel (1); one to make or write the copy, its
// number and the folder in its words; copy is then closed. With
// firstByteWaitMs at 0 or more, fd is a FIFO opened without waiting for a
// writer: when no writer has come and gone or written within that time, 24
// (timed out).
Status copyStreamToFile(System& system, int fd, const std::string& folder, int& copy, int firstByteWaitMs = -1);

// A text the program makes itself, kept as copyStreamToFile keeps a
// stream's, so that a job reads it as it reads any other text.
Status copyTextToFile(System& system, std::string_view text, const std::string& folder, int& copy);

}  // namespace folix
