// Tests of the pictures' text file reader.
#include "tools/forge/pictures/texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ParseTexts, SectionsKeepInnerBlankLinesAndDropOuterOnes) {
    Texts t;
    std::string error;
    ASSERT_TRUE(ParseTexts("# a comment\n\n[dikt00]\n\ntitle\r\n\nverse one  \n# not kept\n\n\n[who00]\nName\n", "t.txt", t,
                           error))
        << error;
    ASSERT_TRUE(t.Find("dikt00"));
    EXPECT_THAT(*t.Find("dikt00"), ElementsAre("title", "", "verse one"));
    EXPECT_THAT(*t.Find("who00"), ElementsAre("Name"));
    EXPECT_EQ(t.sections.at("who00").line, 11);
    EXPECT_EQ(t.Find("who01"), nullptr);
}

TEST(ParseTexts, BadFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each case holds one fault, and its message starts with "file:line:". For a repeated section
    // it also gives the line where the section first appeared, here 5 and 1.
    const Case cases[] = {
        {"[a]\nx\n[b]\ny\n[a]\nz\n", "t.txt:5: section [a] given twice (first at line 1)"},
        {"stray words\n[a]\nx\n", "t.txt:1: text before the first"},
        {"[a] trailing\n", "t.txt:1: a section heading"},
        {"[]\n", "t.txt:1: a section heading"},
        {"[two words]\n", "t.txt:1: a section heading"},
    };
    for (const Case& c : cases) {
        Texts t;
        std::string error;
        EXPECT_FALSE(ParseTexts(c.text, "t.txt", t, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.text;
    }
}

TEST(ReadTexts, AMissingFileIsNamed) {
    Texts t;
    std::string error;
    // A file that cannot be opened is refused with its path in the message.
    EXPECT_FALSE(ReadTexts("/nonexistent/texts.txt", t, error));
    EXPECT_THAT(error, HasSubstr("/nonexistent/texts.txt: cannot open"));
}

}  // namespace
