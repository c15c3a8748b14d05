#pragma once

#include <string>
#include <vector>

#include "app/command_options.h"
#include "files/dos.h"

namespace app {

// The files a send names, each read as the send will read it before the line is opened: one
// line for each that cannot be, naming it and saying why. A pattern's files are the listing's.
std::vector<std::string> unreadableToSend(files::Dos& dos, const CommandOptions& options);

}  // namespace app
