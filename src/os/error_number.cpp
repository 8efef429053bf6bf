#include "os/error_number.h"

#include <cerrno>
#include <ostream>

namespace folix {

ErrorNumber errorNumberForErrno(int err, bool printerPort) {
  switch (err) {
    case 0: return ErrorNumber::none;
    case ENOENT: return printerPort ? ErrorNumber::deviceUnavailable : ErrorNumber::fileNotFound;
    case ENOTDIR: return ErrorNumber::pathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ErrorNumber::accessDenied;
    case EMFILE:
    case ENFILE: return ErrorNumber::tooManyFiles;
    case EBADF: return ErrorNumber::badChannel;
    case ENXIO:
    case ENODEV: return ErrorNumber::deviceUnavailable;
    case ENAMETOOLONG: return ErrorNumber::badName;
    case ENOSPC:
    case EDQUOT: return printerPort ? ErrorNumber::outOfPaper : ErrorNumber::shortWrite;
    case EIO: return printerPort ? ErrorNumber::deviceFault : ErrorNumber::deviceIoError;
    case ETIMEDOUT:
    case ETIME: return ErrorNumber::deviceTimedOut;
    default: return ErrorNumber::deviceIoError;
  }
}

std::ostream& operator<<(std::ostream& out, ErrorNumber number) { return out << numberValue(number); }

}  // namespace folix
