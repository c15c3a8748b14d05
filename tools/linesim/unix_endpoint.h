#pragma once

#include <string>

#include "linesim/endpoint.h"
#include "posix/unique_fd.h"

namespace linesim {

// A connection to a station's Unix-domain socket line, as an emulator's serial port made to
// connect to one; it does not come back once closed.
class UnixConnectEndpoint : public Endpoint {
  public:
    explicit UnixConnectEndpoint(const std::string& path);

    std::string address() const override { return "unix:" + path_; }
    int dataFd() const override { return socket_.get(); }
    void check(Time) override {}
    bool hungUp(Time) override;
    void close() override { socket_.reset(); }

  private:
    posix::UniqueFd socket_;
    std::string path_;
};

}  // namespace linesim
