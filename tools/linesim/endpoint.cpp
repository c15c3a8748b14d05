/*
 * Turns a parsed end address into an open end of the cable, picking the implementation by kind;
 * the loopback end is defined here, as it has no descriptor and nothing to open.
 */
#include "linesim/endpoint.h"

#include "linesim/pty_endpoint.h"
#include "linesim/tcp_endpoint.h"
#include "linesim/tty_endpoint.h"
#include "linesim/unix_endpoint.h"

namespace linesim {

namespace {

// No party of its own: the simulator turns what reaches it round.
class EchoEndpoint final : public Endpoint {
  public:
    std::string address() const override { return "echo"; }
    int dataFd() const override { return -1; }
    void check(Time) override {}
    // With no party to lose, this end reports that it can carry on.
    bool hungUp(Time) override { return true; }
    void close() override {}
    bool echoes() const override { return true; }
};

}  // namespace

std::unique_ptr<Endpoint> openEndpoint(const EndAddress& address) {
    switch (address.kind) {
        case EndKind::Pty:
            return std::make_unique<PtyEndpoint>(address.path);
        case EndKind::Tty:
            return std::make_unique<TtyEndpoint>(address.path, address.bitsPerSecond);
        case EndKind::TcpListen:
            return std::make_unique<TcpListenEndpoint>(address.host, address.port);
        case EndKind::TcpConnect:
            return connectTcp(address.host, address.port);
        case EndKind::UnixConnect:
            return connectUnix(address.path);
        case EndKind::Echo:
            return std::make_unique<EchoEndpoint>();
    }
    // Reached only when kind holds a value outside the enumeration, since each enumerator returns
    // above.
    throw HostError{"unknown kind of end"};
}

}  // namespace linesim
