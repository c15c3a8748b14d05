#pragma once

#include <string>

namespace transfer {

enum class ManualSpelling { Manual, Manaual };

// "ERROR # 67 HAS OCCURRED - CONSULT DOS MANUAL" (or MANAUAL, as the received-name report has it).
std::string genericErrorText(int code, ManualSpelling spelling = ManualSpelling::Manual);

}  // namespace transfer
