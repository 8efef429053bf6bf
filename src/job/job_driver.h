// One start of the program is one job: print one text file as a booklet, or
// only report the sheets it needs.
#pragma once

#include "job/machine.h"

namespace folix {

// How a job ended.
enum class JobEnd {
  completed,        // the booklet was printed
  sheetReport,      // /C: the sheets were counted
  help,             // /H or /?, --help, -h or -?
  version,          // --version
  emptyName,        // nothing typed at the name prompt
  inputMissing,     // "Does not exist!"
  emptyInput,       // a job of an empty file
  binaryInput,      // a NUL among the first 64 KiB
  undecodable,      // a byte that is no part of a character of the text's encoding
  sameNameRefused,  // the output would have been the input
  errorReport,      // a failure was reported
  abandoned,        // Escape at the reinsert prompt
  refused,          // the command line or the configuration file cannot be read
};

// The whole job, from the banner to the end, with every file closed and the
// screen up to date when it returns.
[[nodiscard]] JobEnd runJob(Machine& machine);

// The exit status for a job that ended so: 0 when it ended as asked (printed,
// counted, the help or the version shown, nothing typed at the name
// prompt), 1 when it did not, 2 when the command line or the configuration
// file could not be read. An ending signal ends the run by that signal
// instead, which a shell reports as 128 + its number.
int exitStatus(JobEnd end);

}  // namespace folix
