#pragma once
// The base of fixtures whose windows draw pictures: the image libraries the build wrote to the
// "bin" folder are bound once for the whole suite.
#include <gtest/gtest.h>

#include "foundation/imageloaders.h"
#include "tests/common/testfolder.h"

namespace testing_support {

class ImageLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BindPendraLibrary(BinaryPath("bin") + "\\");
        BindRuloLibrary(BinaryPath("bin") + "\\");
    }
};

}  // namespace testing_support
