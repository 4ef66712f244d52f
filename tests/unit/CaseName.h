// Test names for table cases named in plain words: letters and digits kept, the rest '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// For INSTANTIATE_TEST_SUITE_P over cases with a `const char* name`.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    }
};
