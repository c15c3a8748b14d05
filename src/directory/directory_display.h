#pragma once

#include "console/console.h"
#include "files/dos.h"

namespace directory {

// "?" at a file-name question: lists drive A or B until Enter at the drive prompt.
void directoryDisplay(console::Console& console, files::Dos& dos);

}  // namespace directory
