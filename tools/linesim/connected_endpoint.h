#pragma once

#include <string>
#include <utility>

#include "linesim/endpoint.h"
#include "posix/unique_fd.h"

namespace linesim {

// A connection made to a station's stream socket (TCP or Unix-domain), as an emulator's serial
// port made to connect to one; it does not come back once closed.
class ConnectedEndpoint : public Endpoint {
  public:
    ConnectedEndpoint(posix::UniqueFd socket, std::string address)
        : socket_(std::move(socket)), address_(std::move(address)) {}

    std::string address() const override { return address_; }
    int dataFd() const override { return socket_.get(); }
    void check(Time) override {}
    bool hungUp(Time) override {
        socket_.reset();
        return false;
    }
    void close() override { socket_.reset(); }

  private:
    posix::UniqueFd socket_;
    std::string address_;
};

}  // namespace linesim
