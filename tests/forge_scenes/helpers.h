// Test helpers: files served to the scene loaders from memory, with the texture names they
// load and the warnings they give.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tools/forge/scenes/forge_scenes.h"

// Installs the loader services for the life of the object: files from `files` (exact names),
// textures recorded by name, warnings collected.
class MemoryFiles {
public:
    explicit MemoryFiles(std::map<std::string, std::vector<uint8_t>> files);
    ~MemoryFiles();
    static const std::vector<std::string>& Textures();
    static const std::vector<std::string>& Warnings();
};

// The members of a forged set as a file map.
std::map<std::string, std::vector<uint8_t>> FilesOf(const forge3d::SceneSet& set);

// Parses the scene member `name` of the files given to MemoryFiles.
Scene LoadScene(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& name);

// The lengths the forge takes from the project's timeline.
forge3d::SceneLengths TimelineLengths();
