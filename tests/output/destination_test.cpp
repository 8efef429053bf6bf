#include "output/destination.h"

#include <variant>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::TempDir;

TEST(DestinationTest, NamesAndBindingsChooseAQueueOrAPort) {
  TempDir dir;
  const std::string port = dir.write("port", "");
  const std::string missing = dir.file("no-port");
  const DeviceMap present{port, port};
  const DeviceMap absent{missing, missing};

  const struct {
    const char* output;
    DeviceMap devices;
    PortBindings bindings;
    bool serverDefault;
    bool isQueue;
    const char* queue;
    bool asksServer;
  } cases[] = {
      {"lp:office", present, {}, false, true, "office", false},
      {"LP:Office  ", present, {}, false, true, "Office", false},
      {"lp:", present, {}, true, true, "", false},
      {"lp", present, {}, true, false, "", false},
      {"notes.prn", absent, {}, true, false, "", false},
      {"lpt1", present, {}, true, false, "", false},
      // No device behind LPT1: the server's default if there is one.
      {"LPT1", absent, {}, true, true, "", true},
      {"Lpt1 ", absent, {}, false, false, "", true},
      // LPT2 never falls back.
      {"Lpt2", absent, {}, true, false, "", false},
      // Bindings come first, whatever the machine has.
      {"LPT1", present, {"lp:booklet", ""}, false, true, "booklet", false},
      {"LPT2", present, {"", "LP:duplex"}, false, true, "duplex", false},
      {"LPT1", absent, {"lp:", ""}, false, true, "", false},
      {"LPT1", absent, {"/dev/usb/lp7", ""}, true, false, "", false},
      {"LPT2", absent, {"lp:booklet", ""}, true, false, "", false},
  };
  PosixSystem system;
  for (const auto& c : cases) {
    bool asked = false;
    const Destination d = destinationOf(c.output, c.devices, c.bindings, system, [&] {
      asked = true;
      return c.serverDefault;
    });
    const auto* queue = std::get_if<QueueDestination>(&d);
    EXPECT_EQ(queue != nullptr, c.isQueue) << '"' << c.output << '"';
    EXPECT_EQ(queue != nullptr ? queue->queue : std::string(), c.queue) << '"' << c.output << '"';
    EXPECT_EQ(asked, c.asksServer) << '"' << c.output << '"';
  }
}

// What is no queue is a file, named as typed, or a port with the device
// behind it.
TEST(DestinationTest, OtherNamesAreAFileOrAPortWithItsDevice) {
  TempDir dir;
  const std::string port = dir.write("port", "");
  const std::string missing = dir.file("no-port");
  const DeviceMap present{port, port};
  const DeviceMap absent{missing, missing};
  const DeviceMap devicesOnly{port, missing, true};

  const struct {
    const char* output;
    DeviceMap devices;
    PortBindings bindings;
    Destination destination;
  } cases[] = {
      {"notes.prn", present, {}, FileDestination{"notes.prn"}},
      {"Notes.PRN  ", present, {}, FileDestination{"Notes.PRN  "}},
      {"lp", present, {}, FileDestination{"lp"}},
      {"LPT3", present, {}, FileDestination{"LPT3"}},
      {"lpt1 ", present, {}, PortDestination{"LPT1", port, false}},
      {"Lpt2", absent, {}, PortDestination{"LPT2", missing, false}},
      {"LPT1", devicesOnly, {}, PortDestination{"LPT1", port, true}},
      {"LPT1", absent, {"/dev/usb/lp7", ""}, PortDestination{"LPT1", "/dev/usb/lp7", false}},
      {"LPT2", absent, {"lp:booklet", ""}, PortDestination{"LPT2", missing, false}},
  };
  PosixSystem system;
  for (const auto& c : cases) {
    EXPECT_TRUE(destinationOf(c.output, c.devices, c.bindings, system, [] { return false; }) == c.destination)
        << '"' << c.output << '"';
  }
}

TEST(DestinationTest, APortBoundToADevicePathOpensThatPath) {
  const DeviceMap system{"/dev/lp0", "/dev/lp1"};
  const struct {
    PortBindings bindings;
    const char* lpt1;
    const char* lpt2;
  } cases[] = {
      {{"", ""}, "/dev/lp0", "/dev/lp1"},
      {{"/dev/usb/lp3", ""}, "/dev/usb/lp3", "/dev/lp1"},
      {{"lp:office", "/tmp/capture.prn"}, "/dev/lp0", "/tmp/capture.prn"},
  };
  for (const auto& c : cases) {
    const DeviceMap bound = boundDevices(system, c.bindings);
    EXPECT_EQ(bound.lpt1, c.lpt1);
    EXPECT_EQ(bound.lpt2, c.lpt2);
  }
}

}  // namespace
}  // namespace folix
