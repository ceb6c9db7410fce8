// The recipe groups of the picture forge, one file each.
#pragma once

#include <vector>

#include "tools/forge/pictures/forge_pictures.h"

void AddTextureRecipes(std::vector<PictureRecipe>& out);    // t001 ... t007, desert, water, mcubes, suit, tiles, stone, planet
void AddScreenRecipes(std::vector<PictureRecipe>& out);     // fader01 ... fader08, screen04, screen05
void AddLetteringRecipes(std::vector<PictureRecipe>& out);  // cred, dikt, greets, mblur, who, what
void AddEmblemRecipes(std::vector<PictureRecipe>& out);     // st00 ... st05, parttex1
void AddProfileRecipes(std::vector<PictureRecipe>& out);    // nod1, nod2
