// What a channel can be open on besides a file or a device: an object that
// takes the bytes written to it (a print queue's job).
#pragma once

#include <string_view>

#include "os/status.h"

namespace folix {

class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  // Takes bytes whole or fails; the channel table reports the failure as a
  // write on its channel.
  virtual Status write(std::string_view bytes) = 0;
};

}  // namespace folix
