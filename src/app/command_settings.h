#pragma once

#include "files/dos.h"
#include "settings/line_speeds.h"

namespace app {

// The four line speeds of BAUDRATE.DAT as the menus' start-up takes them, the defaults when
// it is not taken. When the machine's speed is to come from it (`speedFromFile`) and the file
// is there but cannot be taken, standard error says so and why; a missing file is the
// documented default and passes without a word.
settings::LineSpeeds commandSpeeds(files::Dos& dos, bool speedFromFile);

}  // namespace app
