// Passes that are jobs of their own. A print queue prints each pass as a
// complete job and the paper can go back only once the first has printed;
// a port or a file takes the whole run as one stream and needs none of this.
#pragma once

#include "os/status.h"

namespace folix {

class PassJobs {
 public:
  virtual ~PassJobs() = default;
  // Every side of a pass has been sent: ends its job and returns once the
  // job has printed.
  virtual Status passSent() = 0;
  // Enter at the reinsert prompt: starts the job of the next pass.
  virtual Status passBeginning() = 0;
};

}  // namespace folix
