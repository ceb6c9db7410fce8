// The scene viewer's core: loading, rendering and saving frames.
#include "tools/zrqview/viewer.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "render/driver.h"
#include "render/scenemetaballs.h"
#include "render/scenerender.h"
#include "video/output.h"

namespace zrqview {

// Sets the process-wide data folder, archive, texture table and render driver first, because
// loadScene reads through them.
bool SceneViewer::Load(const std::string& dataDir, const std::string& sceneName, std::string& error) {
    SetDataFolder(dataDir);
    SelectArchive(dataDir + "/zrq.dat");
    ClearTextureTable();
    InstallRenderDriver(nullptr);
    // The driver draws straight into picture_'s storage, so picture_ must keep its size for as
    // long as the viewer renders.
    Driver.open(kWidth, kHeight, picture_.data());
    if (!loadScene(scene_, sceneName)) {
        error = "no scene \"" + sceneName + "\" in " + dataDir + " or its archive";
        return false;
    }
    const bool metaballs = std::any_of(scene_.objects.begin(), scene_.objects.end(),
                                       [](const SceneObject& o) { return o.metaball == 1; });
    // SceneBalls.prepared is process-wide, so the field is prepared at most once, whichever viewer
    // loads a metaball scene first.
    if (metaballs && !SceneBalls.prepared) {
        Archive archive;
        OpenArchive(archive);
        // A missing archive (no file) counts the same as an archive without the texture.
        const bool haveTexture = archive.file && FindMember(archive, "mcubes.tga") >= 0;
        CloseArchive(archive);
        if (haveTexture) PrepareSceneMetaballs();
        else error = "the scene has metaball objects but the archive has no \"mcubes.tga\": they are not drawn";
    }
    return true;
}

void SceneViewer::Render(float frame) {
    // The picture is cleared to black every frame because RenderScene draws over whatever is
    // already there.
    std::fill(picture_.begin(), picture_.end(), 0u);
    ClearDepthBuffer();
    RenderScene(scene_, frame, View);
}

bool SceneViewer::SavePng(const std::string& path, std::string& error) const {
    video::ScanPicture rgb;
    rgb.width = kWidth, rgb.height = kHeight;
    rgb.rgb.resize(size_t(kWidth) * kHeight * 3);
    // Pixels are 0x00RRGGBB: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7. For example
    // 0x00FF8000 becomes 255, 128, 0.
    for (size_t i = 0; i < picture_.size(); ++i) {
        rgb.rgb[3 * i] = uint8_t(picture_[i] >> 16);
        rgb.rgb[3 * i + 1] = uint8_t(picture_[i] >> 8);
        rgb.rgb[3 * i + 2] = uint8_t(picture_[i]);
    }
    return video::WritePng(path, rgb, error);
}

float SceneViewer::FirstFrame() const { return float(scene_.previewFirstFrame); }
// Clamped so that an inverted preview range still yields one frame; FrameStep is at least 1.
float SceneViewer::LastFrame() const { return float(std::max(scene_.previewLastFrame, scene_.previewFirstFrame)); }
float SceneViewer::FrameStep() const { return float(std::max(scene_.previewFrameStep, 1)); }
float SceneViewer::FramesPerSecond() const {
    // A rate that is zero, negative, NaN or infinite falls back to 30.
    return scene_.framesPerSecond > 0 && std::isfinite(scene_.framesPerSecond) ? scene_.framesPerSecond : 30.0f;
}

std::vector<std::string> ListScenes(const std::string& dataDir) {
    std::vector<std::string> names;
    // The name needs more than four characters, so a bare ".lws" is skipped. Only all-lower or
    // all-upper extensions match, so "a.Lws" is not listed.
    auto isScene = [](const std::string& n) {
        return n.size() > 4 && (n.compare(n.size() - 4, 4, ".lws") == 0 || n.compare(n.size() - 4, 4, ".LWS") == 0);
    };
    std::error_code ec;
    // The error-code overload makes a missing or unreadable folder yield no names instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec))
        if (entry.is_regular_file() && isScene(entry.path().filename().string())) names.push_back(entry.path().filename().string());
    Archive archive;
    // Opens dataDir/zrq.dat by path, so the listing does not depend on which archive is selected.
    OpenArchive(archive, (dataDir + "/zrq.dat").c_str());
    if (archive.file)
        for (const ArchiveEntry& e : archive.directory) {
            // Member names are fixed-size fields that need not end in a zero byte, so strnlen
            // bounds them.
            std::string name(e.name, strnlen(e.name, sizeof e.name));
            if (isScene(name)) names.push_back(name);
        }
    CloseArchive(archive);
    // Sorting before unique removes a scene found both loose and in the archive.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

// 3 x 5 digits, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

// Every pixel goes through put, which drops pixels outside the 320 x 200 picture, so a counter
// near an edge is clipped.
void DrawCounter(std::vector<uint32_t>& picture, int x, int y, const std::string& text) {
    auto put = [&](int px, int py, uint32_t colour) {
        if (px >= 0 && px < kWidth && py >= 0 && py < kHeight) picture[size_t(py) * kWidth + px] = colour;
    };
    // The box is 8 pixels per character plus 2, and 14 pixels high.
    const int width = int(text.size()) * 8 + 2;
    for (int py = y; py < y + 14; ++py)
        for (int px = x; px < x + width; ++px) put(px, py, 0x00202020);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int left = x + 2 + int(i) * 8;
        // The decimal point is a 2 x 2 block on rows y+10 and y+11, level with the bottom of the
        // digits.
        if (c == '.') {
            put(left + 2, y + 10, 0x00FFFFFF), put(left + 3, y + 10, 0x00FFFFFF);
            put(left + 2, y + 11, 0x00FFFFFF), put(left + 3, y + 11, 0x00FFFFFF);
            continue;
        }
        if (c < '0' || c > '9') continue;
        // Each set bit of a glyph row, highest bit for the leftmost column, becomes a 2 x 2 block.
        // A digit is therefore 6 x 10 pixels starting at y+2.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[c - '0'][row] >> (2 - col) & 1)
                    for (int d = 0; d < 4; ++d) put(left + col * 2 + (d & 1), y + 2 + row * 2 + (d >> 1), 0x00FFFFFF);
    }
}

bool ParseFrameNumber(const std::string& text, float& frame, std::string& error) {
    float value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading whitespace or '+'. The check stop != end rejects trailing text
    // such as "12x". Inputs like "1e3" pass as 1000, while "inf" and "nan" parse but fail the
    // isfinite test.
    auto [stop, fault] = std::from_chars(begin, end, value);
    if (text.empty() || fault != std::errc() || stop != end || !std::isfinite(value) ||
        std::fabs(value) > kMaxFrameNumber) {
        error = "a frame number from -1000000 to 1000000, not \"" + text + "\"";
        return false;
    }
    frame = value;
    return true;
}

bool ParseFrameRange(const std::string& text, float& first, float& last, float& step, std::string& error) {
    // Splits at the first two colons, e.g. "10:20:0.5" gives first 10, last 20 and step 0.5. A
    // third colon stays in the step text and fails to parse.
    const size_t colon = text.find(':');
    const size_t second = colon == std::string::npos ? colon : text.find(':', colon + 1);
    std::string why;
    if (colon == std::string::npos || !ParseFrameNumber(text.substr(0, colon), first, why) ||
        !ParseFrameNumber(text.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1),
                          last, why) ||
        (second != std::string::npos && !ParseFrameNumber(text.substr(second + 1), step, why))) {
        error = "A:B or A:B:S with frame numbers, not \"" + text + "\"";
        return false;
    }
    if (second == std::string::npos) step = 1;
    // Rejects zero and negative steps; first, last and step have already been written even when
    // this returns false.
    if (!(step > 0)) {
        error = "a step S > 0, not \"" + text + "\"";
        return false;
    }
    if (FrameCount(first, last, step) < 0) {
        error = "at most " + std::to_string(kMaxFrameCount) + " frames, not \"" + text + "\"";
        return false;
    }
    return true;
}

int64_t FrameCount(float first, float last, float step) {
    if (!(step > 0) || !std::isfinite(first) || !std::isfinite(last)) return -1;
    if (last < first) return 0;
    // Computed in double so float rounding does not change the count. For example first 0, last 10
    // and step 3 give floor(10 / 3) + 1 = 4 frames: 0, 3, 6 and 9.
    const double n = std::floor((double(last) - double(first)) / double(step)) + 1;
    return n > double(kMaxFrameCount) ? -1 : int64_t(n);
}

}  // namespace zrqview
