#pragma once

namespace traceview {

// The page's style sheet and script, inline in every page: no file or font is fetched.
extern const char* const kPageStyle;
extern const char* const kPageScript;

}  // namespace traceview
