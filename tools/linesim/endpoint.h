#pragma once

#include <memory>
#include <optional>
#include <string>

#include "linesim/host_error.h"
#include "linesim/line_types.h"
#include "linesim/options.h"

namespace linesim {

// One end of the cable in the host: where bytes are read and written, and whether anyone is
// there. The simulator reads and writes dataFd() itself.
class Endpoint {
  public:
    virtual ~Endpoint() = default;

    // What a station is given to reach this end, e.g. "/dev/pts/7" or "tcp:127.0.0.1:4000".
    virtual std::string address() const = 0;
    // The descriptor of the connected party, or -1 while nobody is there.
    virtual int dataFd() const = 0;
    // A descriptor to watch for readability besides the data (a listening socket), or -1.
    virtual int watchFd() const { return -1; }
    // The bit rate the party at this end has set, or runs at; 0 when it sets none (TCP).
    virtual std::uint32_t lineRate() const { return 0; }
    // When to look again whether someone has come, if this end has to look.
    virtual std::optional<Time> nextCheck() const { return std::nullopt; }
    // The watched descriptor is readable, or the check time has come.
    virtual void check(Time now) = 0;
    // The party at dataFd() hung up or closed. False when this end cannot come back.
    virtual bool hungUp(Time now) = 0;
    // Closes the end for good (the cable pulled out of it).
    virtual void close() = 0;
    // A loopback plug: what reaches this end is put back on the cable the other way.
    virtual bool echoes() const { return false; }
};

// Opens the end and makes it ready for a station. Throws HostError.
std::unique_ptr<Endpoint> openEndpoint(const EndAddress& address);

}  // namespace linesim
