#pragma once

#include "console/console.h"
#include "files/dos.h"
#include "settings/line_speeds.h"

namespace settings {

// Loads BAUDRATE.DAT (or sets the defaults), shows the four speeds from the cursor on, pauses.
void loadAtStartup(console::Console& console, files::Dos& dos, LineSpeeds& speeds);

}  // namespace settings
