// Where a job's printer stream goes, decided from the output name: a file,
// a printer port, or a CUPS queue. The names follow the DOS habit: "LPT1"
// and "LPT2" are the ports, and a network could bind a port to a shared
// printer (here FOLIX_LPT1 and FOLIX_LPT2 bind them to "lp:NAME" or a device
// path).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "os/system.h"
#include "output/queue_connection.h"

namespace folix {

// The printer ports behind the names "LPT1" and "LPT2" (any letter case).
struct DeviceMap {
  std::string lpt1;
  std::string lpt2;
  // When set, a port opens only on a character device: anything else under
  // the port's name (a file that a fault left in /dev) is an unavailable
  // device, so that no job goes into it.
  bool devicesOnly = false;

  // /dev/lp0 and /dev/lp1, or /dev/usb/lp0 and /dev/usb/lp1 where the first
  // are no character devices and the second are; a regular file of such a
  // name is never taken for a port.
  static DeviceMap systemPorts(System& system);
};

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

// A file (or a device named by its path), as the user named it.
struct FileDestination {
  std::string name;
  friend bool operator==(const FileDestination&, const FileDestination&) = default;
};
// A printer port: "LPT1" or "LPT2" and the device behind it.
struct PortDestination {
  std::string port;
  std::string device;
  bool devicesOnly = false;
  friend bool operator==(const PortDestination&, const PortDestination&) = default;
};
// A CUPS queue; the default queue when queue is empty.
struct QueueDestination {
  std::string queue;
  friend bool operator==(const QueueDestination&, const QueueDestination&) = default;
};
using Destination = std::variant<FileDestination, PortDestination, QueueDestination>;

// True when name is "lp:NAME" or "lp:" (the prefix in any letter case,
// trailing blanks dropped); queueName is then NAME, empty for the default.
bool namesQueue(std::string_view name, std::string& queueName);

// The ports with each one bound to a device path put in its place; a port
// bound to a queue keeps its device, which it no longer uses.
DeviceMap boundDevices(DeviceMap devices, const PortBindings& bindings);

// Where outputName sends the job. "lp:NAME" and a port bound to a queue
// name that queue. "LPT1" with no binding and no device behind it is the
// default queue when hasDefaultQueue says a CUPS server has one (it is
// asked only then); a port name is otherwise its device (bound or not),
// and every other name a file.
Destination destinationOf(std::string_view outputName, const DeviceMap& devices, const PortBindings& bindings,
                          System& system, const std::function<bool()>& hasDefaultQueue);

}  // namespace folix
