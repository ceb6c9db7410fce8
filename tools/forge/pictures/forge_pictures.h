// The picture forge: runs every picture recipe, checks the results against the show's picture
// table, and adds them to an archive as uncompressed 24-bit TGA members "<name>.tga".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "tools/forge/pictures/canvas.h"
#include "tools/forge/pictures/picture_table.h"
#include "tools/forge/pictures/text.h"
#include "tools/forge/pictures/texts.h"

struct GenContext {
    Typesetter& type;
    const Texts& texts;
    // The lines of text section `name`; null with `error` set when it is missing or empty.
    const std::vector<std::string>* Lines(const std::string& name, std::string& error) const;
};

// Draws one picture into `canvas` (already sized by the recipe); false with a reason.
using PictureMaker = std::function<bool(GenContext&, Canvas&, std::string& error)>;

struct PictureRecipe {
    std::string name;   // member name without ".tga"
    int width, height;  // the size the recipe draws at
    PictureMaker make;
};

struct ForgedPicture {
    std::string name;
    int width = 0, height = 0;
    PictureUse use = PictureUse::Texture;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, rows top to bottom
};

// Every recipe of the show, group by group (textures, screens, lettering, emblems, profiles).
std::vector<PictureRecipe> ShowRecipes();

// Runs the recipes. Stops with a message naming the picture when a recipe names a picture
// twice or one the show does not load, draws at another size than the table's, fails itself
// (a text too long for its sprite, a missing text), or breaks the rule of its use (an added
// picture whose border is not black, an overlay without transparent pixels).
bool MakePictures(const std::vector<PictureRecipe>& recipes, GenContext& ctx,
                  std::vector<ForgedPicture>& out, std::string& error);
// Every picture of the table is present exactly once with the table's size; every text
// section names a picture of the table.
bool CheckShowPictures(const std::vector<ForgedPicture>& pictures, const Texts& texts, std::string& error);
// Adds the pictures to an archive opened for writing; refuses one whose member name the
// archive already holds (the show would only ever find the first).
bool AddPictures(const std::vector<ForgedPicture>& pictures, Archive& archive, std::string& error);

// The font folder the forge uses unless told otherwise (fonts-dejavu-core).
std::string DefaultFontDir();

// All of the above: reads `dataSourceDir`/texts.txt, makes every picture, checks them and adds
// them to `archive`. When `keep` is given the pictures are also handed back (contact sheet).
bool ForgePictures(const std::string& dataSourceDir, Archive& archive, std::string& error,
                   std::vector<ForgedPicture>* keep = nullptr);
