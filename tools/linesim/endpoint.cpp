#include "linesim/endpoint.h"

#include "linesim/pty_endpoint.h"
#include "linesim/tcp_endpoint.h"
#include "linesim/tty_endpoint.h"

namespace linesim {

std::unique_ptr<Endpoint> openEndpoint(const EndSpec& spec) {
    switch (spec.kind) {
        case EndKind::Pty:
            return std::make_unique<PtyEndpoint>(spec.path);
        case EndKind::Tty:
            return std::make_unique<TtyEndpoint>(spec.path, spec.bitsPerSecond);
        case EndKind::TcpListen:
            return std::make_unique<TcpListenEndpoint>(spec.host, spec.port);
        case EndKind::TcpConnect:
            return std::make_unique<TcpConnectEndpoint>(spec.host, spec.port);
    }
    throw HostError{"unknown kind of end"};
}

}  // namespace linesim
