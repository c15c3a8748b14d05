#pragma once

#include "app/command_operator.h"
#include "app/command_options.h"
#include "protocol/station.h"

namespace app {

// The transmit or receive steps that the command's names lead to, on a station whose operator
// is `op`. What happened is in the station's endings; what the operator kept is said on
// standard error.
void runCommandSteps(protocol::Station& station, const CommandOptions& options,
                     const CommandOperator& op);

}  // namespace app
