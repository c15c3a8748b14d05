#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "host/line/tcp_connectors.h"

namespace host {

// PATH and the group of "PATH" or "PATH,group=NAME". Throws Com1Error for an empty or too long
// path, or a group that does not exist.
struct UnixEndpoint {
    std::string path;
    std::optional<gid_t> group;
    std::string groupName;
};
UnixEndpoint unixEndpoint(const std::string& address);

// Listens on a Unix-domain stream socket at PATH, which only this user may connect to (mode
// 0600), or this user and the group given (mode 0660); taken one connection at a time as a TCP
// listener takes them. A socket that nobody listens on any more, this user's, is replaced;
// anything else at PATH is left alone and refused. The socket is removed at the end while it
// is still the one made here.
class UnixListener final : public SocketListener {
  public:
    // Throws Com1Error.
    explicit UnixListener(const std::string& address);
    ~UnixListener() override;
    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;

    std::string description() const override { return "unix:" + path_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    dev_t device_ = 0;  // the socket file made, so that only it is removed
    ino_t inode_ = 0;
};

}  // namespace host
