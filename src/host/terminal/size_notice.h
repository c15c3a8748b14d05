#pragma once

#include <string>
#include <vector>

namespace host {

// The rows shown instead of the screen while the terminal is too small for it, each within 80
// columns: the size needed and found, the way out, which terminals grow when asked and, when
// the terminal is one row short (`shortFormOffered`), the 24-row form that Enter takes.
std::vector<std::string> sizeNotice(int cols, int rows, bool shortFormOffered);

}  // namespace host
