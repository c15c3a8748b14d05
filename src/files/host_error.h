#pragma once

namespace files {

// The error code a host failure (an errno value) stands for.
// ENOENT is a missing file (53); an I/O error (EIO) is a failure of the disk itself, so it is a
// disk media error (72), never 57, which this layer leaves to devices.
int errorCode(int errnum);

// The same while a file is opened or read for its contents: a refusal there is no write
// protection but a file that may not be read (75).
int readErrorCode(int errnum);

// The same while a new file is being created: no room for a new entry means a full
// directory (67), and a missing directory means the drive is gone (71).
int creationErrorCode(int errnum);

// The same while a drive's directory is being read: a missing directory is an empty drive (71).
int driveErrorCode(int errnum);

}  // namespace files
