// Writing a whole buffer to a descriptor, however the system cuts it.
#pragma once

#include <string>

namespace folix {

// Writes all of bytes to fd, retrying after signals. Returns 0 or the errno
// of the failed write (EIO for a write that took nothing).
int writeAll(int fd, const std::string& bytes);

}  // namespace folix
