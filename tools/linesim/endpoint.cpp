#include "linesim/endpoint.h"

#include "linesim/pty_endpoint.h"
#include "linesim/tcp_endpoint.h"
#include "linesim/tty_endpoint.h"
#include "linesim/unix_endpoint.h"

namespace linesim {

std::unique_ptr<Endpoint> openEndpoint(const EndAddress& address) {
    switch (address.kind) {
        case EndKind::Pty:
            return std::make_unique<PtyEndpoint>(address.path);
        case EndKind::Tty:
            return std::make_unique<TtyEndpoint>(address.path, address.bitsPerSecond);
        case EndKind::TcpListen:
            return std::make_unique<TcpListenEndpoint>(address.host, address.port);
        case EndKind::TcpConnect:
            return std::make_unique<TcpConnectEndpoint>(address.host, address.port);
        case EndKind::UnixConnect:
            return std::make_unique<UnixConnectEndpoint>(address.path);
    }
    throw HostError{"unknown kind of end"};
}

}  // namespace linesim
