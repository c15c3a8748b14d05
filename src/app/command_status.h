#pragma once

#include <vector>

#include "protocol/progress.h"

namespace app {

// The exit statuses of `tavren send` and `tavren receive`.
enum ExitStatus : int {
    kAllDelivered = 0,  // every file acknowledged end to end
    kOtherFailure = 1,
    kBadUsage = 2,
    kRemoteAbort = 3,
    kLocalAbort = 4,  // Ctrl-C or another signal, a refused overwrite
    kTimedOut = 5,
    kFileFailure = 6,
    kLineUnavailable = 7,
    kSyncLost = 8,
};

// How the files of one command ended, in one status. What ended the transfer (an abort, a
// sync loss) stands above a file that failed while the batch went on; a local abort that the
// timeout pressed is a time-out.
ExitStatus exitStatusOf(const std::vector<protocol::FinishedFile>& files, bool timedOut);

}  // namespace app
