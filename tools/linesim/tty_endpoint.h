#pragma once

#include <termios.h>

#include <string>

#include "linesim/endpoint.h"
#include "posix/unique_fd.h"

namespace linesim {

// A serial device, raw 8N1 without flow control, at its own bit rate; its settings are given
// back when it closes. A device that hangs up does not come back.
class TtyEndpoint : public Endpoint {
  public:
    TtyEndpoint(const std::string& path, std::uint32_t bitsPerSecond);
    ~TtyEndpoint() override;

    std::string address() const override { return path_; }
    int dataFd() const override { return fd_.get(); }
    std::uint32_t lineRate() const override { return bitsPerSecond_; }
    void check(Time) override {}
    bool hungUp(Time) override;
    void close() override;

  private:
    std::string path_;
    std::uint32_t bitsPerSecond_;
    posix::UniqueFd fd_;
    termios saved_{};
};

}  // namespace linesim
