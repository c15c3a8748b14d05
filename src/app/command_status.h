#pragma once

#include <vector>

#include "app/exit_status.h"
#include "protocol/progress.h"

namespace app {

// How the files of one command ended, in one status. What ended the transfer (an abort, a
// sync loss) stands above a file that failed while the batch went on; a local abort that the
// timeout pressed is a time-out.
ExitStatus exitStatusOf(const std::vector<protocol::FinishedFile>& files, bool timedOut);

}  // namespace app
