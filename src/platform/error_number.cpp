#include "platform/error_number.h"

#include <cerrno>

namespace folix {

std::int16_t errorNumberForErrno(int err, bool printerPort) {
  switch (err) {
    case 0:
      return error_code::none;
    case ENOENT:
      return printerPort ? error_code::deviceUnavailable : error_code::fileNotFound;
    case ENOTDIR:
      return error_code::pathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return error_code::accessDenied;
    case EMFILE:
    case ENFILE:
      return error_code::tooManyFiles;
    case EBADF:
      return error_code::badChannel;
    case ENXIO:
    case ENODEV:
      return error_code::deviceUnavailable;
    case ENAMETOOLONG:
      return error_code::badName;
    case ENOSPC:
    case EDQUOT:
      return printerPort ? error_code::outOfPaper : error_code::shortWrite;
    case EIO:
      return printerPort ? error_code::deviceFault : error_code::deviceIoError;
    case ETIMEDOUT:
    case ETIME:
      return error_code::deviceTimedOut;
    default:
      return error_code::deviceIoError;
  }
}

}  // namespace folix
