// What one run of the program reaches of the machine, as main gathers it:
// the console, the file system, the clock, the command line, the paper, the
// printer ports, the print queues, the configuration file and standard
// input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/config_file.h"
#include "os/clock.h"
#include "os/system.h"
#include "output/destination.h"
#include "printer/paper_table.h"
#include "terminal/console.h"
#include "terminal/locale_charset.h"
#include "text/text_value.h"

namespace folix {

struct Machine {
  Console& console;
  System& system;
  const Clock& clock;
  // The words of the command line after the program's name, as the shell
  // handed them over.
  std::vector<TextValue> arguments;
  // The paper the printer holds (letter unless told otherwise).
  Paper paper;
  // The devices behind LPT1 and LPT2, with the bindings of queues applied.
  DeviceMap ports;
  // The print queues, when the run may use them; without, a queue name
  // finds no server and LPT1 is only the port.
  std::optional<QueueAccess> queues;
  // The configuration file to read; none when its path is empty.
  ConfigPlace config;
  // What "-" reads: the descriptor of standard input.
  int standardInput = 0;
  // Standard input is a terminal: a text cannot be read from it while the
  // same terminal answers the prompts key by key.
  bool standardInputIsTerminal = false;
  // Where the copy of a text that comes as a stream is made.
  std::string temporaryFolder = "/tmp";
  // Where the PDF plugin may be (printer/pdf_plugin.h); none: PDF jobs are
  // refused.
  std::vector<std::string> pdfPluginFolders = {};
  // The encoding of the user's locale when it is neither UTF-8 nor ASCII
  // (terminal/locale_charset.h), asked only of a text that is not UTF-8.
  std::string (*localeEncoding)() = localeTextEncoding;
};

}  // namespace folix
