#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "linesim/endpoint.h"
#include "posix/unique_fd.h"

namespace linesim {

// Listens for one TCP connection at a time; when it closes, the next one may come. A second
// connection while one is up is turned away.
class TcpListenEndpoint : public Endpoint {
  public:
    TcpListenEndpoint(const std::string& host, std::uint16_t port);

    std::string address() const override { return address_; }
    int dataFd() const override { return client_.get(); }
    int watchFd() const override { return listener_.get(); }
    void check(Time now) override;
    bool hungUp(Time now) override;
    void close() override;

  private:
    posix::UniqueFd listener_;
    posix::UniqueFd client_;
    std::string address_;
};

// A connection to a raw TCP serial port.
std::unique_ptr<Endpoint> connectTcp(const std::string& host, std::uint16_t port);

}  // namespace linesim
