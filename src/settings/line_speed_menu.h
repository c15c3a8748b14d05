#pragma once

#include "console/console.h"
#include "files/dos.h"
#include "settings/line_speeds.h"

namespace settings {

// Main-menu choice 5: change one machine's speed, then save all four and report.
void lineSpeedMenu(console::Console& console, files::Dos& dos, LineSpeeds& speeds);

}  // namespace settings
