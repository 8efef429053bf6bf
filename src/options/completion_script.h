// The bash completion script, made from the option table at build time so
// that it offers every option there is.
#pragma once

#include <string>

namespace folix {

// A script for bash-completion's completions folder: after "folix" it
// offers the options (long and dash ones after "-", slash ones beside the
// file names after "/"), file names, the queues of the print server
// (lpstat) after -d, -P and --printer, and after -o, --output and "lp:"
// those queues as lp:NAME beside the files and the ports.
std::string bashCompletionScript();

}  // namespace folix
