#pragma once

#include <csignal>
#include <vector>

#include "posix/unique_fd.h"

namespace linesim {

// SIGINT, SIGTERM, SIGHUP, SIGUSR1 and SIGUSR2 turned into bytes on a pipe, so that the poll
// loop sees them as input; SIGPIPE is ignored (a peer that went away is seen as an error).
class SignalPipe {
  public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int fd() const { return read_.get(); }
    // The signals that arrived since the last call, in order.
    std::vector<int> take();

  private:
    posix::UniqueFd read_;
    posix::UniqueFd write_;
};

}  // namespace linesim
