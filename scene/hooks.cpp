// Default file reader, texture loader and warning sink of the scene loaders, and their setters.
#include "scene/hooks.h"

#include <algorithm>
#include <cstdio>

#include "assets/datafiles.h"

namespace {

std::optional<std::vector<uint8_t>> defaultReader(std::string_view name, std::string* error) {
    return ReadDataFile(name, error);
}

// A texture's handle is its index here, found by a linear search on each load.
std::vector<std::string> recordedNames;

int16_t recordTexture(std::string_view name, uint8_t /*flag*/) {
    auto found = std::find(recordedNames.begin(), recordedNames.end(), name);
    if (found != recordedNames.end()) return static_cast<int16_t>(found - recordedNames.begin());
    recordedNames.emplace_back(name);
    return static_cast<int16_t>(recordedNames.size() - 1);
}

void printWarning(const std::string& message) { std::fprintf(stderr, "ru99: %s\n", message.c_str()); }

// The wrappers below call through these pointers on every call, so a setter takes effect on the
// next call.
SceneFileReader fileReader = defaultReader;
TextureLoader textureLoader = recordTexture;
WarningSink warningSink = printWarning;

}  // namespace

void SetSceneFileReader(SceneFileReader reader) { fileReader = reader ? reader : defaultReader; }
void SetTextureLoader(TextureLoader loader) { textureLoader = loader ? loader : recordTexture; }
void SetWarningSink(WarningSink sink) { warningSink = sink ? sink : printWarning; }

std::optional<std::vector<uint8_t>> readSceneFile(std::string_view name, std::string* error) {
    return fileReader(name, error);
}

int16_t loadSurfaceTexture(std::string_view name, uint8_t flag) { return textureLoader(name, flag); }

void sceneWarning(const std::string& message) { warningSink(message); }

const std::vector<std::string>& RecordedTextureNames() { return recordedNames; }
// After clearing, handles start again at 0, so handles given out earlier may be reused for other
// names.
void ClearRecordedTextures() { recordedNames.clear(); }
