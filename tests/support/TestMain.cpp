#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ExeDir.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (std::getenv("VANTREL_EXPECT_COMMA_LOCALE")) {
        // The comma run only means something when the locale really uses a comma.
        const lconv* lc = std::localeconv();
        if (!lc || lc->decimal_point[0] != ',')
            std::fprintf(stderr, "note: comma locale not available; running in the default locale\n");
    }
    UseCNumericLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
