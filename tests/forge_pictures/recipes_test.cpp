// Tests of the forge's refusals: recipes naming a picture twice or at the wrong size, texts too
// long for their sprites, added pictures with a visible border, overlays without transparency,
// and a set of pictures that misses one the show loads.
#include "tools/forge/pictures/forge_pictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using ::testing::HasSubstr;

// Fixture for the recipe tests. SetUp opens the default fonts before each test. Run can be called
// several times in one test, and afterwards error_ and made_ hold only the last call's outcome.
class Recipes : public ::testing::Test {
protected:
    // ASSERT stops the test before any recipe runs when the fonts cannot be opened, and error_
    // carries the reason into the failure message.
    void SetUp() override { ASSERT_TRUE(type_.Open(DefaultFontDir(), error_)) << error_; }

    // Runs the given recipes with the given text file contents; returns the error ("" = made).
    std::string Run(const std::vector<PictureRecipe>& recipes, const std::string& texts = "") {
        Texts t;
        // A text file that fails to parse is recorded as a failure, but Run still goes on to make
        // the pictures.
        EXPECT_TRUE(ParseTexts(texts, "texts.txt", t, error_)) << error_;
        GenContext ctx{type_, t};
        // ParseTexts may have written into error_, so it is cleared here. Otherwise a parse
        // message could be returned as if MakePictures had refused.
        error_.clear();
        // Cleared so that checks such as made_.size() == 1 count only this run's pictures.
        made_.clear();
        MakePictures(recipes, ctx, made_, error_);
        return error_;
    }
    // The show's own recipe for `name`.
    static PictureRecipe Show(const std::string& name) {
        // Searches ShowRecipes linearly and returns a copy of the first recipe with that name.
        for (PictureRecipe& r : ShowRecipes())
            if (r.name == name) return r;
        // ADD_FAILURE is not fatal: the test keeps running with an empty recipe, whose own refusal
        // then shows up as a mismatched message.
        ADD_FAILURE() << "no recipe " << name;
        return {};
    }
    static PictureRecipe Flat(const std::string& name, int w, int h, Rgb colour) {
        // The draw step paints every pixel of the canvas with the captured colour and always
        // succeeds. The picture is therefore one flat colour, border included.
        return {name, w, h, [colour](GenContext&, Canvas& c, std::string&) {
                    for (Rgb& p : c.px) p = colour;
                    return true;
                }};
    }

    Typesetter type_;
    std::string error_;
    std::vector<ForgedPicture> made_;
};

// A plain TEST, because the fixture's SetUp would open the real font folder. The error must give
// the full path of the missing font file and the package that provides it.
TEST(Typesetter, AMissingFontFolderNamesThePackage) {
    Typesetter type;
    std::string error;
    EXPECT_FALSE(type.Open("/nonexistent/fonts", error));
    EXPECT_THAT(error, HasSubstr("/nonexistent/fonts/DejaVuSans.ttf"));
    EXPECT_THAT(error, HasSubstr("fonts-dejavu-core"));
}

TEST_F(Recipes, ThePicturesOfTheShowAreEachMadeOnce) {
    std::vector<std::string> names;
    for (const PictureRecipe& r : ShowRecipes()) names.push_back(r.name);
    std::vector<std::string> table;
    for (const PictureEntry& s : ShowPictures()) table.emplace_back(s.name);
    // Both lists are sorted so their order does not matter. A name made twice, or made but not in
    // the table, still leaves the two vectors unequal.
    std::sort(names.begin(), names.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(names, table);
}

TEST_F(Recipes, APictureNamedTwiceIsRefused) {
    // The repeated name comes third, with another recipe between, so the check is not limited to
    // neighbouring recipes.
    EXPECT_THAT(Run({Show("t001"), Flat("parttex1", 128, 128, {}), Show("t001")}),
                HasSubstr("name the picture \"t001.tga\" twice"));
    EXPECT_TRUE(made_.empty()) << "nothing is made before the recipes are checked";
}

TEST_F(Recipes, APictureOfTheWrongSizeForItsUseIsRefused) {
    struct Case {
        PictureRecipe recipe;
        const char* needs;
    };
    const Case cases[] = {
        {Flat("t004", 128, 128, {0.5, 0.5, 0.5}), "needs 256 x 256"},          // a texture
        {Flat("st03", 256, 256, {}), "needs 128 x 128"},                       // a still
        {Flat("mblur03", 200, 20, {}), "needs 199 x 20"},                      // a blurred sprite
        {Flat("nod2", 20, 21, {}), "needs 21 x 21"},                           // a profile
    };
    // Each recipe's name implies a use whose required size differs from the one given. The
    // expected text is the size that use needs, and the recipe name tags any failure.
    for (const Case& c : cases) EXPECT_THAT(Run({c.recipe}), HasSubstr(c.needs)) << c.recipe.name;
    // A recipe that changes its canvas is caught after drawing, too.
    PictureRecipe grows{"fader01", 320, 200, [](GenContext&, Canvas& c, std::string&) {
                            // The recipe declares 320 x 200, but its draw step replaces the canvas
                            // with a 320 x 240 one. The size must therefore be checked again after
                            // drawing, not only from the declaration.
                            c = Canvas(320, 240);
                            return true;
                        }};
    EXPECT_THAT(Run({grows}), HasSubstr("came out 320 x 240, its use needs 320 x 200"));
}

TEST_F(Recipes, APictureTheShowDoesNotLoadIsRefused) {
    // 256 x 256 is the size the t004 case shows a texture needs, so the refusal here comes from
    // the name alone.
    EXPECT_THAT(Run({Flat("t002", 256, 256, {})}), HasSubstr("which the show does not load"));
}

TEST_F(Recipes, ATextTooLongForItsSpriteIsRefused) {
    // mblur06 is 67 x 22: a short word fits, a long one does not.
    EXPECT_EQ(Run({Show("mblur06")}, "[mblur06]\ngo!\n"), "");
    // A successful run with one recipe yields exactly one picture.
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_THAT(Run({Show("mblur06")}, "[mblur06]\nfar too long for this\n"),
                HasSubstr("sprite has room for 63"));
    // error_ still holds the last Run's result, so this checks that the refusal names the
    // picture's file.
    EXPECT_THAT(error_, HasSubstr("mblur06.tga"));
    // The same for a name sprite, a credit line and the caption.
    EXPECT_THAT(Run({Show("who05")}, "[who05]\nExtraordinarily Long Handle\n"), HasSubstr("room for"));
    EXPECT_THAT(Run({Show("cred02")}, "[cred02]\nmusic\nA Name Far Too Long For The Screen\n"), HasSubstr("room for"));
    EXPECT_THAT(Run({Show("what")}, "[what]\nA Caption That Cannot Fit\n"), HasSubstr("room for"));
    // A missing text is named.
    EXPECT_THAT(Run({Show("who01")}, ""), HasSubstr("no text for [who01]"));
}

TEST_F(Recipes, AddedPicturesMustBeBlackAtTheirBorder) {
    EXPECT_THAT(Run({Flat("st02", 128, 128, {0.1, 0.1, 0.1})}), HasSubstr("border is not black"));
    EXPECT_THAT(Run({Flat("cred04", 320, 200, {0.0, 0.0, 0.5})}), HasSubstr("border is not black"));
    // Near-black at 0.01 is accepted, so the border check allows a small margin above zero rather
    // than demanding exact black.
    EXPECT_EQ(Run({Flat("st02", 128, 128, {0.01, 0.01, 0.01})}), "");   // rounds to 3: dark enough
}

TEST_F(Recipes, OverlaysMustHaveTransparentAndOpaquePixels) {
    // A flat overlay has only one value. Grey gives no transparent pixel, and the default colour
    // gives nothing but transparent pixels, so an overlay needs both kinds.
    EXPECT_THAT(Run({Flat("screen04", 320, 200, {0.2, 0.2, 0.2})}), HasSubstr("has no transparent (0) pixel"));
    EXPECT_THAT(Run({Flat("screen05", 320, 200, {})}), HasSubstr("transparent everywhere"));
}

TEST_F(Recipes, EveryPictureTheShowLoadsMustBeMade) {
    // Only two of the show's recipes are made, so CheckShowPictures must report a picture the show
    // loads that is missing. Empty texts keep text errors out of the way.
    ASSERT_EQ(Run({Show("t001"), Show("nod1")}), "");
    Texts texts;
    EXPECT_FALSE(CheckShowPictures(made_, texts, error_));
    EXPECT_THAT(error_, HasSubstr("the show loads \"t003.tga\", but no recipe makes it"));
}

TEST_F(Recipes, APictureAlreadyInTheArchiveIsRefused) {
    ASSERT_EQ(Run({Show("parttex1")}), "");
    const std::string path = ::testing::TempDir() + "ru99_pictures_twice.dat";
    // Removes any file left by an earlier run, so the archive starts empty.
    std::remove(path.c_str());
    Archive archive;
    OpenArchive(archive, path.c_str(), ArchiveMode::ReadWrite);
    ASSERT_TRUE(archive.file) << archive.error;
    ASSERT_TRUE(AddPictures(made_, archive, error_)) << error_;
    EXPECT_FALSE(AddPictures(made_, archive, error_));
    EXPECT_THAT(error_, HasSubstr("\"parttex1.tga\" is already in the archive"));
    // The refused second call added nothing: the archive still holds the single picture from the
    // first call.
    EXPECT_EQ(archive.count, 1);
    CloseArchive(archive);
    std::remove(path.c_str());
}

TEST_F(Recipes, ATextSectionMustNameAPicture) {
    std::vector<ForgedPicture> all;
    Texts texts;
    ASSERT_TRUE(ParseTexts("[mblur1]\nwalk\n", "texts.txt", texts, error_));
    for (const PictureEntry& s : ShowPictures())
        all.push_back({std::string(s.name), s.width, s.height, s.use, std::vector<uint32_t>(size_t(s.width * s.height))});
    EXPECT_FALSE(CheckShowPictures(all, texts, error_));
    EXPECT_THAT(error_, HasSubstr("texts.txt:1: section [mblur1] names no picture"));
}

}  // namespace
