// Opens the printer stream that an output name reaches, as a job opens it:
// a port name ("LPT1", "lpt2 ") the device that ports give it, any other
// name a file. No queue is ever asked for.
#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "output/destination.h"
#include "output/file_output.h"

namespace folix::testing {

inline Status openOutput(System& system, std::string_view name, const DeviceMap& ports,
                         std::unique_ptr<FileOutput>& out) {
  const Destination destination = destinationOf(name, ports, {}, system, {});
  if (const auto* port = std::get_if<PortDestination>(&destination)) return FileOutput::openPort(system, *port, out);
  return FileOutput::openFile(system, std::get<FileDestination>(destination), out);
}

}  // namespace folix::testing
