// A wire trace's text, any bytes, read back and drawn as a page, alone and beside itself: the
// reader, the verdicts, the alignment and the page's data must hold for whatever a file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "traceview/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const traceview::TraceRows rows = traceview::readTraceRows(text);
    const std::string one = traceview::pageOf({{"a", "a", rows}});
    const std::string two = traceview::pageOf({{"a", "a", rows}, {"b", "b", rows}});
    return one.empty() || two.empty() ? -1 : 0;
}
