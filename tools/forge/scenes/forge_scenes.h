// The scene forge: builds the show's LightWave objects and scenes, the compiled mesh and the
// model file from the recipes, reads every one back with the show's own loaders, and adds
// them to the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "tools/forge/scenes/lws_writer.h"
#include "tools/forge/scenes/model.h"

struct TimelineModule;

namespace forge3d {

// Preview frame ranges (all starting at frame 0) of the scenes, from the timeline's part lengths.
struct SceneLengths {
    int walk[4] = {};    // walk0 ... walk3
    int fluga[4] = {};   // fluga0 ... fluga3 (fluga3 plays to 70 %)
    int ide = 0;         // ide1
};

// Lengths that make the scene parts end within two frames after their timeline lengths at
// 60 frames a second, and leave walk2 some seconds of the opening walk. False with a reason
// when the timeline lacks a part or its lengths cannot be met.
bool SceneLengthsFromTimeline(const std::vector<TimelineModule>& timeline, SceneLengths& lengths, std::string& error);

struct ForgedMember {
    std::string name;            // archive member name
    std::vector<uint8_t> bytes;
};

// What the recipes make: archive members in the order they are added, and the model file.
struct SceneSet {
    std::vector<ForgedMember> members;
    std::vector<uint8_t> model;  // "dovorod.mac"
    std::string error;           // the first failure of a recipe, or ""

    // Writes the model as "<name>.lwo" and returns the scene path "Objects\<name>.lwo". The same
    // name may be given again only with the same object.
    std::string Object(const std::string& name, const Model& model);
    // Writes the model only in the compiled form "<name>.3d"; the scene names it "<name>.lwo",
    // which the loader does not find and so reads the compiled form instead.
    std::string CompiledObject(const std::string& name, const Model& model);
    void Scene(const SceneDef& scene);
    void Add(const std::string& name, std::vector<uint8_t> bytes);
    const ForgedMember* Find(const std::string& name) const;
};

// Runs every recipe.
bool MakeScenes(const SceneLengths& lengths, SceneSet& set, std::string& error);

// Reads everything back as the show will: every scene parses and links with its objects and
// compiled meshes; every object has points and polygons; every texture a surface names is in
// the texture table; every skinned point is held by its bones with weights adding to 1; every
// morph target has the points of its object; the model file reads back with its counts and
// indices. The scene parts' lengths are checked against the timeline too.
bool CheckScenes(const SceneSet& set, const SceneLengths& lengths, std::string& error);

// Reads `dataSourceDir`/timeline.txt, then makes and checks everything: the three steps above.
bool MakeCheckedScenes(const std::string& dataSourceDir, SceneSet& set, std::string& error);

// Writes the model file into the folder.
bool WriteModelFile(const SceneSet& set, const std::string& outDir, std::string& error);

// Adds the members to an archive opened for writing; refuses a member name the archive
// already holds (the show would only ever find the first).
bool AddSceneMembers(const SceneSet& set, Archive& archive, std::string& error);

// The scene files the show loads, in the order it loads them.
inline const char* const kShowScenes[] = {"walk0.lws",  "walk1.lws",  "walk2.lws",  "walk3.lws", "fluga0.lws",
                                          "fluga1.lws", "fluga2.lws", "fluga3.lws", "ide1.lws"};
inline constexpr const char* kModelFile = "dovorod.mac";

}  // namespace forge3d

// All of the above, for the forge's main: reads `dataSourceDir`/timeline.txt, makes and checks
// the scenes, adds them to `archive` and writes "dovorod.mac" into outDir. False with a reason.
bool ForgeScenes(const std::string& dataSourceDir, Archive& archive, const std::string& outDir, std::string& error);
