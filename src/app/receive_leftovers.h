#pragma once

#include <set>
#include <string>

#include "app/command_options.h"
#include "files/dos.h"
#include "protocol/progress.h"

namespace app {

// What a receive found before it began, so that a file it created and stored no block of is
// removed again: a failed receive leaves no empty file behind to stand in the way of the next
// one. A file that was there before is never touched.
class ReceiveLeftovers {
  public:
    ReceiveLeftovers(files::Dos& dos, const CommandOptions& options);

    // Removes each file of `endings` that did not arrive, holds no block and was not there
    // before; a removal that fails is said on standard error.
    void removeEmpty(files::Dos& dos, const protocol::TransferEndings& endings) const;

  private:
    std::set<std::string> before_;
};

}  // namespace app
