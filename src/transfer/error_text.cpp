/*
 * Builds the general message for an error number, with the manual's spelling chosen by the caller.
 */
#include "transfer/error_text.h"

#include "console/screen.h"

namespace transfer {

std::string genericErrorText(int code, ManualSpelling spelling) {
    return "ERROR #" + console::numberText(code) + " HAS OCCURRED - CONSULT DOS " +
           (spelling == ManualSpelling::Manual ? "MANUAL" : "MANAUAL");
}

}  // namespace transfer
