#pragma once
// Names of parameterized cases. ctest lists every case by its name, `ctest -R` picks them
// and the CI history follows them, so a name must be the same in every build: the case's
// place in its list and a short ASCII form of what it is about.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kivtest {

// "07_arrow_fonts_null_column_feather": the index, then the description's ASCII letters and
// digits, each other run of characters one '_'. The index keeps two cases apart whose
// descriptions read the same that way ("5,10" and "5, 10").
inline std::string caseName(size_t index, const std::string& description)
{
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", index);
    std::string name = number;
    bool gap = true;
    for (const char c : description) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain) {
            if (gap) name += '_';
            name += c;
        }
        gap = !plain;
    }
    return name;
}

// For lists of file names and other plain strings.
struct NameByText {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return caseName(info.index, std::string(info.param));
    }
};

}  // namespace kivtest
