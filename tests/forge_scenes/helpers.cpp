// Test helpers: loader services on memory.
#include "helpers.h"

#include "scene/hooks.h"
#include "tools/forge/timeline.h"

namespace {

// Shared by the three callbacks and by every MemoryFiles. A second MemoryFiles replaces the files
// and empties both lists for the first one too, and whichever is destroyed first uninstalls the
// services for both.
std::map<std::string, std::vector<uint8_t>> files;
std::vector<std::string> textures;
std::vector<std::string> warnings;

// Returns a copy of the stored bytes. An unknown name writes "not in memory" into error, when one
// is given, and returns nullopt.
std::optional<std::vector<uint8_t>> Read(std::string_view name, std::string* error) {
    auto it = files.find(std::string(name));
    if (it == files.end()) {
        if (error) *error = "not in memory";
        return std::nullopt;
    }
    return it->second;
}

// The second argument is ignored. Each new name gets the next index in first-seen order, so "a",
// "b", "a" yield 0, 1, 0.
int16_t Texture(std::string_view name, uint8_t) {
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i] == name) return int16_t(i);
    textures.emplace_back(name);
    return int16_t(textures.size() - 1);
}

void Warn(const std::string& message) { warnings.push_back(message); }

}  // namespace

MemoryFiles::MemoryFiles(std::map<std::string, std::vector<uint8_t>> f) {
    files = std::move(f);
    // Both lists start empty, so Textures() and Warnings() show only what was loaded while this
    // object was alive.
    textures.clear();
    warnings.clear();
    SetSceneFileReader(Read);
    SetTextureLoader(Texture);
    SetWarningSink(Warn);
}

MemoryFiles::~MemoryFiles() {
    // Textures and warnings are not cleared here, so they can still be read after the object is
    // gone, until the next MemoryFiles is built.
    SetSceneFileReader(nullptr);
    SetTextureLoader(nullptr);
    SetWarningSink(nullptr);
    files.clear();
}

const std::vector<std::string>& MemoryFiles::Textures() { return textures; }
const std::vector<std::string>& MemoryFiles::Warnings() { return warnings; }

std::map<std::string, std::vector<uint8_t>> FilesOf(const forge3d::SceneSet& set) {
    std::map<std::string, std::vector<uint8_t>> out;
    // A later member with the same name overwrites an earlier one.
    for (const auto& m : set.members) out[m.name] = m.bytes;
    return out;
}

Scene LoadScene(const std::map<std::string, std::vector<uint8_t>>& f, const std::string& name) {
    Scene scene;
    auto it = f.find(name);
    EXPECT_NE(it, f.end()) << name;
    // A missing name records a test failure and returns a default Scene. The parse reads the bytes
    // in place as characters, without copying them.
    if (it == f.end()) return scene;
    parseScene(scene, std::string_view(reinterpret_cast<const char*>(it->second.data()), it->second.size()), name);
    return scene;
}

forge3d::SceneLengths TimelineLengths() {
    std::vector<TimelineModule> timeline;
    std::string error;
    forge3d::SceneLengths lengths;
    EXPECT_TRUE(ReadTimeline(std::string(RU99_SOURCE_DIR) + "/data/timeline.txt", timeline, error)) << error;
    // A failed read or derivation records a failure, but the lengths are still returned.
    EXPECT_TRUE(forge3d::SceneLengthsFromTimeline(timeline, lengths, error)) << error;
    return lengths;
}
