// The page's template as the source tree has it (gallery/page/), read once for a test binary.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "gallery/page_files.h"
#include "tests/support/run.h"

namespace vgalab_test {

inline const launcher::PageTemplates& PageTemplates() {
    static const launcher::PageTemplates templates = [] {
        launcher::PageTemplates read;
        std::string error;
        EXPECT_TRUE(launcher::ReadPageTemplates(SourceDir(), &read, &error)) << error;
        return read;
    }();
    return templates;
}

}  // namespace vgalab_test
