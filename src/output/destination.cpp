#include "output/destination.h"

#include <cstdlib>

#include "os/files.h"
#include "os/name_resolution.h"
#include "text/text_value.h"

namespace folix {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::string();
}

bool deviceExists(System& system, const std::string& path) {
  FileInfo info;
  return !path.empty() && !system.statPath(path, info).failed();
}

}  // namespace

DeviceMap DeviceMap::systemPorts(System& system) {
  // A regular file left in /dev under a port's name is no printer.
  auto port = [&system](const char* parallel, const char* usb) {
    return std::string(isCharacterDevice(system, parallel) || !isCharacterDevice(system, usb) ? parallel : usb);
  };
  return {port("/dev/lp0", "/dev/usb/lp0"), port("/dev/lp1", "/dev/usb/lp1"), true};
}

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

Destination destinationOf(std::string_view outputName, const DeviceMap& devices, const PortBindings& bindings,
                          System& system, const std::function<bool()>& hasDefaultQueue) {
  std::string queue;
  if (namesQueue(outputName, queue)) return QueueDestination{queue};
  const std::string name = trimRight(outputName);
  const bool lpt1 = sameNameIgnoringCase(name, "LPT1");
  const bool lpt2 = sameNameIgnoringCase(name, "LPT2");
  if (!lpt1 && !lpt2) return FileDestination{std::string(outputName)};
  const std::string& binding = lpt1 ? bindings.lpt1 : bindings.lpt2;
  if (namesQueue(binding, queue)) return QueueDestination{queue};
  const DeviceMap bound = boundDevices(devices, bindings);
  const PortDestination port{lpt1 ? "LPT1" : "LPT2", lpt1 ? bound.lpt1 : bound.lpt2, bound.devicesOnly};
  if (lpt1 && binding.empty() && !deviceExists(system, port.device) && hasDefaultQueue && hasDefaultQueue()) {
    return QueueDestination{};
  }
  return port;
}

}  // namespace folix
