#pragma once

#include <string>
#include <vector>

#include "app/command_options.h"
#include "files/dos.h"

namespace app {

// The files a send names, each read as the send will read it before the line is opened: one
// line for each that cannot be, naming it and saying why. A pattern's files are the listing's.
std::vector<std::string> unreadableToSend(files::Dos& dos, const CommandOptions& options);

// The items of a send's list file that the menus would shorten to another name (a name part
// of more than 8 characters without a dot, an extension of more than 3): one line for each,
// naming the list file's line. The command line takes a name in full or not at all.
std::vector<std::string> shortenedListItems(files::Dos& dos, const CommandOptions& options);

}  // namespace app
