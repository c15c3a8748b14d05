/*
 * Translates errno values into the system's error codes. errorCode holds the general table; the
 * other three change the few values that mean something else in their situation and pass the rest
 * on to it. They expect a positive errno, so a negative disk result has to be negated first.
 */
#include "files/host_error.h"

#include <cerrno>

#include "files/error.h"

namespace files {

int errorCode(int errnum) {
    switch (errnum) {
        case ENOENT:
            return kFileNotFound;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return kWriteProtected;
        case ENOTDIR:
        case ENOMEDIUM:
            return kDiskNotReady;
        case ENAMETOOLONG:
        case EINVAL:
            return kBadFileName;
        case EMFILE:
        case ENFILE:
            return kTooManyFiles;
        // Any errno without a case above ends here, such as the ELOOP that opening a symbolic link
        // with O_NOFOLLOW gives.
        default:
            return kDiskMediaError;
    }
}

int readErrorCode(int errnum) {
    return errnum == EACCES || errnum == EPERM ? kAccessRefused : errorCode(errnum);
}

int creationErrorCode(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return kTooManyFiles;
        case ENOENT:
            return kDiskNotReady;
        default:
            return errorCode(errnum);
    }
}

int driveErrorCode(int errnum) {
    return errnum == ENOENT ? kDiskNotReady : errorCode(errnum);
}

}  // namespace files
