// Where a job's printer stream goes: a file or a port device opened on
// channel 2, or a CUPS queue. The names follow the DOS habit: "LPT1" and
// "LPT2" are the ports, and a network could bind a port to a shared printer
// (here FOLIX_LPT1 and FOLIX_LPT2 bind them to "lp:NAME" or a device path).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "output/channel_table.h"
#include "output/print_queue.h"

namespace folix {

struct PrinterDestination {
  // False: the output name is opened on channel 2, as a file or a port.
  bool isQueue = false;
  // The queue's name; empty for the default queue.
  std::string queueName;
};

// True when name is "lp:NAME" or "lp:" (the prefix in any letter case,
// trailing blanks dropped); queueName is then NAME, empty for the default.
bool namesQueue(std::string_view name, std::string& queueName);

// What FOLIX_LPT1 and FOLIX_LPT2 bind the ports to: empty for nothing (the
// machine's own port), "lp:NAME" or "lp:" for a queue, else a device path.
struct PortBindings {
  std::string lpt1;
  std::string lpt2;

  static PortBindings fromEnvironment();
};

// What the program needs to reach the machine's print queues.
struct QueueAccess {
  QueueServer server;
  PortBindings bindings;

  // The server libcups names and the bindings in the environment.
  static QueueAccess fromEnvironment() { return {QueueServer::fromEnvironment(), PortBindings::fromEnvironment()}; }
};

// The ports with each one bound to a device path put in its place; a port
// bound to a queue keeps its device, which it no longer uses.
DeviceMap boundDevices(DeviceMap devices, const PortBindings& bindings);

// Where outputName sends the job. "lp:NAME" and a port bound to a queue
// name that queue. "LPT1" with no binding and no device behind it is the
// default queue when hasDefaultQueue says a CUPS server has one (it is
// asked only then); otherwise, and for every other name, the name is
// opened as before.
PrinterDestination printerDestination(std::string_view outputName, const DeviceMap& devices,
                                      const PortBindings& bindings, const std::function<bool()>& hasDefaultQueue);

}  // namespace folix
