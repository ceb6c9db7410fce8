// The show's recipe book: every picture recipe, group by group.
#include "tools/forge/pictures/generators.h"

std::vector<PictureRecipe> ShowRecipes() {
    std::vector<PictureRecipe> recipes;
    AddTextureRecipes(recipes);
    AddScreenRecipes(recipes);
    AddLetteringRecipes(recipes);
    AddEmblemRecipes(recipes);
    AddProfileRecipes(recipes);
    return recipes;
}
