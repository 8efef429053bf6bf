#include "output/printer_destination.h"

#include <sys/stat.h>

#include <cstdlib>

#include "os/name_resolution.h"
#include "text/text_value.h"

namespace folix {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::string();
}

bool deviceExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool namesQueue(std::string_view name, std::string& queueName) {
  const std::string trimmed = trimRight(name);
  if (trimmed.size() < 3 || !sameNameIgnoringCase(std::string_view(trimmed).substr(0, 3), "lp:")) return false;
  queueName = trimmed.substr(3);
  return true;
}

PortBindings PortBindings::fromEnvironment() { return {environment("FOLIX_LPT1"), environment("FOLIX_LPT2")}; }

DeviceMap boundDevices(DeviceMap devices, const PortBindings& bindings) {
  std::string ignored;
  if (!bindings.lpt1.empty() && !namesQueue(bindings.lpt1, ignored)) devices.lpt1 = bindings.lpt1;
  if (!bindings.lpt2.empty() && !namesQueue(bindings.lpt2, ignored)) devices.lpt2 = bindings.lpt2;
  return devices;
}

PrinterDestination printerDestination(std::string_view outputName, const DeviceMap& devices,
                                      const PortBindings& bindings, const std::function<bool()>& hasDefaultQueue) {
  PrinterDestination destination;
  if (namesQueue(outputName, destination.queueName)) {
    destination.isQueue = true;
    return destination;
  }
  const std::string name = trimRight(outputName);
  const bool lpt1 = sameNameIgnoringCase(name, "LPT1");
  const bool lpt2 = sameNameIgnoringCase(name, "LPT2");
  if (!lpt1 && !lpt2) return destination;
  const std::string& binding = lpt1 ? bindings.lpt1 : bindings.lpt2;
  if (!binding.empty()) {
    destination.isQueue = namesQueue(binding, destination.queueName);
    return destination;
  }
  if (lpt1 && !deviceExists(devices.lpt1) && hasDefaultQueue && hasDefaultQueue()) destination.isQueue = true;
  return destination;
}

}  // namespace folix
