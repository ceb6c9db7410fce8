// The outside services the scene loaders call: reading a data file, the render driver's texture
// load, and reporting a warning. Each is a plain function pointer that the program, a test or a
// fuzzer may replace; the defaults need nothing but the asset layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole object or scene file by bare name; nullopt when it exists nowhere (error, when
// given, then says why). Default: ReadDataFile (the data folder first, then the archive).
using SceneFileReader = std::optional<std::vector<uint8_t>> (*)(std::string_view name,
                                                                std::string* error);
// The render driver's texture-load slot: image file name and flag byte in, 16-bit handle out.
using TextureLoader = int16_t (*)(std::string_view name, uint8_t flag);
// One line of warning about data that the show can go on without.
using WarningSink = void (*)(const std::string& message);

void SetSceneFileReader(SceneFileReader reader);  // nullptr restores the default
void SetTextureLoader(TextureLoader loader);      // nullptr restores the default
void SetWarningSink(WarningSink sink);            // nullptr restores the default (stderr)

std::optional<std::vector<uint8_t>> readSceneFile(std::string_view name, std::string* error);
int16_t loadSurfaceTexture(std::string_view name, uint8_t flag);  // through the texture loader
void sceneWarning(const std::string& message);

// The default texture loader only records names: the first load of a name gets the next handle
// (0, 1, 2 ...), a repeated name its first handle. RecordedTextureNames lists them by handle.
const std::vector<std::string>& RecordedTextureNames();
void ClearRecordedTextures();
