#pragma once

// Readable names for the cases of parameterised tests: CTest lists each case by that name, so `ctest -R` and
// --gtest_filter select it the same way on every run.

#include <gtest/gtest.h>

#include <string>

namespace zet::test {

/// Names each case by its `name` member (letters, digits and underscores only, unique within the suite).
struct ByName {
    template <typename Case> std::string operator()(testing::TestParamInfo<Case> const& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace zet::test
