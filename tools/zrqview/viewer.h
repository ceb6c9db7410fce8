// The scene viewer's core: loads a LightWave scene from a data folder (or its archive) with the
// show's loaders, renders frames of it through the render driver into a 320 x 200 picture,
// and saves them as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace zrqview {

inline constexpr int kWidth = 320, kHeight = 200;

class SceneViewer {
public:
    // Selects dataDir as the data folder and dataDir/zrq.dat as the archive, installs and opens
    // the default render driver on the viewer's picture and loads the scene. Scenes with
    // metaball objects get the scene metaball field when the archive has "mcubes.tga".
    // False with the reason when the scene exists nowhere; malformed data throws ShowFailure.
    bool Load(const std::string& dataDir, const std::string& sceneName, std::string& error);

    // Clears picture and depth buffer and renders the scene at the frame.
    void Render(float frame);
    // Writes the picture as PNG; false with the reason.
    bool SavePng(const std::string& path, std::string& error) const;

    std::vector<uint32_t>& Picture() { return picture_; }
    Scene& LoadedScene() { return scene_; }
    float FirstFrame() const;
    float LastFrame() const;
    float FrameStep() const;
    float FramesPerSecond() const;

private:
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(kWidth * kHeight, 0);
    Scene scene_;
};

// The scenes (".lws") in the data folder and in its archive, sorted, without repeats.
std::vector<std::string> ListScenes(const std::string& dataDir);

// Draws the number in 3 x 5 digits scaled by 2 at (x, y), white on a dark box.
void DrawCounter(std::vector<uint32_t>& picture, int x, int y, const std::string& text);

// Frame numbers on the command line: finite, at most kMaxFrameNumber in size (so they fit the
// file names), and at most kMaxFrameCount frames in one range.
inline constexpr float kMaxFrameNumber = 1.0e6f;
inline constexpr int64_t kMaxFrameCount = 1000000;
// A frame number: the whole text a number, finite, within +-kMaxFrameNumber. False with a reason.
bool ParseFrameNumber(const std::string& text, float& frame, std::string& error);
// "A:B" or "A:B:S" with S > 0; the number of frames first + n * step <= last, at most kMaxFrameCount.
bool ParseFrameRange(const std::string& text, float& first, float& last, float& step, std::string& error);
// How many frames first, first + step, ... up to last there are (0 when last < first); -1 when
// more than kMaxFrameCount or step is not a positive number.
int64_t FrameCount(float first, float last, float step);

}  // namespace zrqview
