#pragma once
// The C library's locale as Qt's start-up sets it for a German user (setlocale(LC_ALL, "")
// under LC_ALL=de_DE.UTF-8): printf and strtod then write and read a decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace kivtest {

class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
        restore_ = true;
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    void TearDown() override
    {
        if (restore_) std::setlocale(LC_ALL, previous_.c_str());
    }

private:
    std::string previous_;
    bool restore_ = false;
};

}  // namespace kivtest
