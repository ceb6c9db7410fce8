// The scene's metaball field: balls placed by the "mball.lwo" objects of a scene, polygonised
// every frame into the mesh of its "mcube.lwo" object.
#pragma once

#include <vector>

#include "render/metaballs.h"
#include "scene/mesh.h"

struct SceneObject;

inline constexpr int kSceneBallTriangles = 4096;

struct SceneMetaballs {
    bool prepared = false;       // PrepareSceneMetaballs has run
    bool approximate = false;    // use the approximate variants (by the processor flag or --metaballs)
    MetaballField field;         // the balls of the frame
    MetaballField base;          // what the field is reset to after each polygonise
    std::vector<FieldTriangle> triangles;  // kSceneBallTriangles
    Mesh mesh;                   // 3 points and 1 polygon per triangle
};
extern SceneMetaballs SceneBalls;

// One-time set-up: two 24 x 24 x 24 fields from -12 in steps of 1, surface level 0.8, the
// base field's floor-and-ceiling values, the mesh with its polygons textured "mcubes.jpg",
// and the approximate variants when the processor reports 3DNow!. Loads the texture through
// the installed driver, so it runs after InstallRenderDriver.
void PrepareSceneMetaballs();
// Adds a ball at (x, y, z) to the scene field; the strength is not used. Nothing before
// PrepareSceneMetaballs.
void AddSceneBall(float x, float y, float z, float strength);
// Polygonises the scene field (at most kSceneBallTriangles triangles), resets it from the base
// field, and gives the object the resulting points and polygons. Nothing before
// PrepareSceneMetaballs.
void RebuildSceneMesh(SceneObject& object);
// CPUID: the processor reports 3DNow! (extended function 80000001h, EDX bit 31).
bool ProcessorHas3DNow();
