// The form table: every program that reads a picture in programs.txt has the
// importer's form of its file, and no other program has one.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "gallery/demo_command.h"
#include "import/convert.h"
#include "launcher/picture_forms.h"
#include "launcher/programs_list.h"
#include "tests/support/run.h"

namespace launcher {
namespace {

TEST(LauncherPictureForms, EveryProgramThatReadsAPictureHasAFormAndNoOtherHasOne) {
    ProgramsList list;
    std::string error;
    ASSERT_TRUE(ReadProgramsList(vgalab_test::SourceDir() + "/programs.txt", &list, &error)) << error;
    std::set<std::string> readers;
    for (const ProgramLine& line : list.lines) {
        if (!ShownPicture(line).empty()) readers.insert(line.name);
    }
    ASSERT_FALSE(readers.empty());
    std::set<std::string> listed;
    for (const std::string& name : list.Names()) {
        SCOPED_TRACE(name);
        const PictureForm* form = PictureFormOf(name);
        EXPECT_EQ(form != nullptr, readers.count(name) == 1);
        if (form) {
            EXPECT_TRUE(picture_import::FormNamed(std::string(form->form))) << form->form;
            EXPECT_FALSE(form->reads.empty());
        }
        listed.insert(name);
    }
    for (const PictureForm& entry : kPictureForms) {
        EXPECT_EQ(listed.count(std::string(entry.program)), 1u) << entry.program << " is not in programs.txt";
    }
}

}  // namespace
}  // namespace launcher
