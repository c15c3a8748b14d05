#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// Names each instance of a parameterised test after its case's `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return std::string(instance.param.name);
    }
};

// A case's text as a test name: letters and digits kept, each word begun in capitals, the
// wildcards and the dot of a file name spelled out ("A:*.TXT" AStarDotTXT), any other sign a
// break between words.
inline std::string spelledName(std::string_view text) {
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
            wordStart = false;
            continue;
        }
        name += c == '*' ? "Star" : c == '?' ? "Query" : c == '.' ? "Dot" : "";
        wordStart = true;
    }
    return name;
}

// Names each instance after the text of its case's member `Member` (its description, or the
// pattern it tries); the instance's number where the text has nothing to spell.
template <auto Member>
struct SpelledName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        const std::string name = spelledName(instance.param.*Member);
        return name.empty() ? "Case" + std::to_string(instance.index) : name;
    }
};

}  // namespace testing_support
