#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Names each instance of a parameterised test after its case's `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
        return std::string(instance.param.name);
    }
};

}  // namespace testing_support
