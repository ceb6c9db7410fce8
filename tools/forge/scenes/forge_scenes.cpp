// The scene forge: lengths from the timeline, the recipes, the read-back checks with the show's
// loaders, and the archive members.
#include "tools/forge/scenes/forge_scenes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "platform/failure.h"
#include "scene/hooks.h"
#include "scene/object.h"
#include "scene/scene.h"
#include "tools/forge/scenes/lwo_writer.h"
#include "tools/forge/scenes/mac_format.h"
#include "tools/forge/scenes/recipes.h"
#include "tools/forge/scenes/scene_timing.h"
#include "tools/forge/scenes/textures.h"
#include "tools/forge/timeline.h"

namespace forge3d {

namespace {

// Fit and the opening-walk check pass this rate to ScenePartLength, while CheckLoadedScene
// requires the scenes themselves to run at 30 frames a second, so one scene frame spans two of
// these frames.
constexpr int kFps = 60;                  // the rate the whole-show test plays at
// At 60 frames a second this is about 0.033 s, so a part timed at 10 s is accepted if it ends
// anywhere from 10 s to about 10.033 s.
constexpr double kSlack = 2.0 / kFps;     // a part may end up to two frames after its length
// Widens both ends of the Fit window by this step so that a length off by one clock step is still
// accepted.
constexpr double kTick = 1.0 / 65536;     // the clock's step: lengths may miss by one
// Compared against the timeline mark minus the longest play of walk0 and walk1.
constexpr double kWalk2AtLeast = 3.0;     // seconds of walk2 before the opening walk's mark

// Compares byte by byte, ignoring ASCII case, and never matches strings of different lengths. The
// cast to unsigned char keeps std::tolower defined for bytes above 127. Member lookups in Read,
// Add, Find and the ".lws" suffix test all use this comparison.
bool LowerEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Returns the first part with that name in the first module, in timeline order, whose file matches
// exactly; the module comparison is case-sensitive. `owner` is written only on a match, and
// nullptr is returned when either name is absent.
const TimelinePart* FindPart(const std::vector<TimelineModule>& timeline, const std::string& module,
                             const std::string& part, const TimelineModule** owner = nullptr) {
    for (const TimelineModule& m : timeline)
        if (m.file == module)
            for (const TimelinePart& p : m.parts)
                if (p.name == part) {
                    if (owner) *owner = &m;
                    return &p;
                }
    return nullptr;
}

// Among the candidates, the one whose part length lies inside [seconds, seconds + slack] for
// every start phase, nearest the middle of that window; false when none does.
template <class MakeScenes>
bool Fit(double seconds, bool caption, int from, int to, MakeScenes make, int& chosen) {
    // The sentinel 1e30 means no candidate has fit yet, and the return test relies on it.
    double best = 1e30;
    for (int candidate = from; candidate <= to; ++candidate) {
        const PartLength l = ScenePartLength(make(candidate), caption, kFps);
        // Rejects a candidate unless every start phase ends inside the window. For seconds = 10,
        // shortest must be at least 10 minus one tick and longest at most about 10.033 plus one
        // tick.
        if (l.shortest < seconds - kTick || l.longest > seconds + kSlack + kTick) continue;
        // Scores how far the midpoint of the shortest and longest ends lies from the window's
        // midpoint, seconds + 1/60. A strict less-than keeps the lowest candidate on ties, and
        // `chosen` is left unchanged when nothing fits.
        const double off = std::fabs((l.shortest + l.longest) / 2 - (seconds + kSlack / 2));
        if (off < best) best = off, chosen = candidate;
    }
    return best < 1e30;
}

// Formats with two decimals for error messages; for example, 3.0 becomes "3.00 s".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// The services the loaders call while the forge reads its own members back.
struct ReadBack {
    // The state is static so the static hook functions can reach it. Only one ReadBack may be
    // alive at a time.
    static inline const SceneSet* set = nullptr;
    static inline std::vector<std::string> textures;
    static inline std::vector<std::string> warnings;
    static inline std::set<std::string> filesRead;

    // Finds the member by case-insensitive name and records the member's stored name in filesRead,
    // which CheckScenes later uses to find members no loader asked for. It returns a copy of the
    // bytes and sets the message only when `error` is non-null.
    static std::optional<std::vector<uint8_t>> Read(std::string_view name, std::string* error) {
        for (const ForgedMember& m : set->members)
            if (LowerEqual(m.name, name)) {
                filesRead.insert(m.name);
                return m.bytes;
            }
        if (error) *error = "not among the forged members";
        return std::nullopt;
    }
    // Hands out indices in first-seen order, matching names exactly and case-sensitively. The
    // second parameter is ignored.
    static int16_t Texture(std::string_view name, uint8_t) {
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i] == name) return static_cast<int16_t>(i);
        textures.emplace_back(name);
        return static_cast<int16_t>(textures.size() - 1);
    }
    static void Warn(const std::string& message) { warnings.push_back(message); }

    // Clears the lists left by any earlier check before installing the three hooks.
    explicit ReadBack(const SceneSet& s) {
        set = &s;
        textures.clear(), warnings.clear(), filesRead.clear();
        SetSceneFileReader(Read);
        SetTextureLoader(Texture);
        SetWarningSink(Warn);
    }
    // Removes the hooks and the set pointer, so that loads after the check cannot reach a SceneSet
    // that may no longer exist.
    ~ReadBack() {
        SetSceneFileReader(nullptr);
        SetTextureLoader(nullptr);
        SetWarningSink(nullptr);
        set = nullptr;
    }
};

// Numbers objects from 1 in messages.
std::string Describe(const Scene& scene, size_t i) {
    return "object " + std::to_string(i + 1) + " (" + scene.objects[i].name + ")";
}

// The checks on one loaded scene beyond what the loader itself refuses.
std::string CheckLoadedScene(const Scene& scene, const std::string& file, int expectedLast) {
    // expectedLast comes from SceneLengths, in the same order as kShowScenes.
    if (scene.previewFirstFrame != 0 || scene.previewLastFrame != expectedLast)
        return file + ": preview frames " + std::to_string(scene.previewFirstFrame) + " to " +
               std::to_string(scene.previewLastFrame) + ", the timeline wants 0 to " + std::to_string(expectedLast);
    if (scene.framesPerSecond != 30) return file + ": not 30 frames a second";
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& o = scene.objects[i];
        // Objects named "NULL" and metaballs are exempt from the mesh, bone and morph checks.
        if (o.name == "NULL" || o.metaball) continue;
        if (o.mesh.points.empty() || o.mesh.polygons.empty())
            return file + ": " + Describe(scene, i) + " has " + std::to_string(o.mesh.points.size()) + " points and " +
                   std::to_string(o.mesh.polygons.size()) + " polygons";
        // Runs only for skinned objects and reads each bone's weight at index p for every point.
        for (size_t p = 0; p < o.mesh.points.size() && !o.bones.empty(); ++p) {
            double sum = 0;
            for (const SceneBone& b : o.bones) sum += b.weights[p];
            // The tolerance is 1e-3, so weights of 0.6 and 0.3995 pass, but 0.6 and 0.39 fail.
            if (std::fabs(sum - 1.0) > 1e-3)
                return file + ": point " + std::to_string(p) + " of " + Describe(scene, i) +
                       " is not held by its bones (weights add up to " + std::to_string(sum) + ")";
            // The renderer starts a point the first bone does not reach at its rest position and
            // adds the other bones' shares to it, which would move it twice.
            if (o.bones[0].weights[p] == 0)
                return file + ": point " + std::to_string(p) + " of " + Describe(scene, i) +
                       " has no weight from the first bone";
        }
        if (!o.morphDeltas.empty()) {
            // The renderer blends points by index: the target must match the object point for point.
            bool found = false;
            // Any other object with the same point count counts as a target here.
            for (const SceneObject& t : scene.objects)
                if (&t != &o && t.mesh.points.size() == o.mesh.points.size()) found = true;
            if (!found) return file + ": " + Describe(scene, i) + " has no morph target of its own point count";
        }
    }
    if (scene.camera.motion.keys.empty()) return file + ": the camera has no motion";
    // An empty string means the scene passed.
    return "";
}

}  // namespace

bool SceneLengthsFromTimeline(const std::vector<TimelineModule>& timeline, SceneLengths& lengths, std::string& error) {
    // Set by FindPart to the module holding the opening walk; its row length converts the mark row
    // into seconds.
    const TimelineModule* firstModule = nullptr;
    const TimelinePart* opening = FindPart(timeline, "test.xm", "opening-walk", &firstModule);
    const TimelinePart* fly = FindPart(timeline, "test.xm", "fly-scenes");
    const TimelinePart* credits = FindPart(timeline, "test.xm", "credits");
    const TimelinePart* poem = FindPart(timeline, "kx2.xm", "poem-walk");
    // The opening walk must end on a mark with a usable row, while the other three parts must end
    // on scene time instead.
    if (!opening || !opening->endsOnMark || opening->endRow < 0) {
        error = "the timeline has no opening-walk part of test.xm ending on a mark";
        return false;
    }
    for (auto [part, name] : {std::pair{fly, "fly-scenes"}, {credits, "credits"}, {poem, "poem-walk"}})
        if (!part || part->endsOnMark) {
            error = std::string("the timeline has no ") + name + " part ending on scene time";
            return false;
        }
    lengths = {};
    // These six lengths are fixed; only walk3, fluga3 and ide1 are fitted to the timeline.
    lengths.walk[0] = kWalk0Frames, lengths.walk[1] = kWalk1Frames, lengths.walk[2] = kWalk2Frames;
    lengths.fluga[0] = kFluga0Frames, lengths.fluga[1] = kFluga1Frames, lengths.fluga[2] = kFluga2Frames;

    // Poem walks: the four walks whole, then the five-second caption.
    const int walk3Guess = static_cast<int>((poem->seconds - 5) * 30) - kWalk0Frames - kWalk1Frames - kWalk2Frames;
    auto poemScenes = [&](int walk3) {
        return std::vector<ScenePlay>{{0, lengths.walk[0]}, {0, lengths.walk[1]}, {0, lengths.walk[2]}, {0, walk3}};
    };
    // A guess below 60 frames fails outright. Otherwise Fit tries the guess ±30 frames and writes
    // the winner straight into lengths.walk[3].
    if (walk3Guess < 60 || !Fit(poem->seconds, true, walk3Guess - 30, walk3Guess + 30, poemScenes, lengths.walk[3])) {
        error = "no length of walk3 makes the poem walks last " + Seconds(poem->seconds);
        return false;
    }
    // Fly scenes: fluga0 to fluga2 whole, fluga3 until 70 % of its last frame.
    const int fluga3Guess = static_cast<int>(
        (fly->seconds * 30 - kFluga0Frames - kFluga1Frames - kFluga2Frames) / 0.7);
    auto flyScenes = [&](int fluga3) {
        // The third field makes this play stop at 70 % of fluga3's last frame.
        return std::vector<ScenePlay>{{0, lengths.fluga[0]}, {0, lengths.fluga[1]}, {0, lengths.fluga[2]}, {0, fluga3, 0.7}};
    };
    if (fluga3Guess < 60 || !Fit(fly->seconds, false, fluga3Guess - 30, fluga3Guess + 30, flyScenes, lengths.fluga[3])) {
        error = "no length of fluga3 makes the fly scenes last " + Seconds(fly->seconds);
        return false;
    }
    // Credits: ide1 whole.
    const int ideGuess = static_cast<int>(credits->seconds * 30);
    auto creditScenes = [](int ide) { return std::vector<ScenePlay>{{0, ide}}; };
    // Credits are a single scene with no caption, so the guess is just seconds × 30.
    if (ideGuess < 60 || !Fit(credits->seconds, false, ideGuess - 30, ideGuess + 30, creditScenes, lengths.ide)) {
        error = "no length of ide1 makes the credits last " + Seconds(credits->seconds);
        return false;
    }
    // Opening walk: walk0 and walk1 whole must leave walk2 some seconds before the mark.
    const double mark = opening->endRow * firstModule->RowSeconds();
    const double firstTwo = ScenePartLength({{0, lengths.walk[0]}, {0, lengths.walk[1]}}, false, kFps).longest;
    // For example, with a mark at 8 s and 5.5 s of walk0 and walk1, only 2.5 s would remain, which
    // is under 3 s, so this fails.
    if (mark - firstTwo < kWalk2AtLeast) {
        error = "walk0 and walk1 play " + Seconds(firstTwo) + ", leaving walk2 less than " + Seconds(kWalk2AtLeast) +
                " before the opening walk's mark at " + Seconds(mark);
        return false;
    }
    return true;
}

// Only the first error is kept. The path is returned even on failure so the recipe can carry on,
// but no member is added.
std::string SceneSet::Object(const std::string& name, const Model& model) {
    if (const std::string why = CheckModel(model); !why.empty()) {
        if (error.empty()) error = name + ".lwo " + why;
        return "Objects\\" + name + ".lwo";
    }
    Add(name + ".lwo", WriteLwob(model));
    return "Objects\\" + name + ".lwo";
}

// Requires one texture coordinate per point. A surface with a reflection image records an error
// but does not stop the member from being added; MakeScenes then fails on that error.
std::string SceneSet::CompiledObject(const std::string& name, const Model& model) {
    if (const std::string why = CheckModel(model); !why.empty()) {
        if (error.empty()) error = name + ".3d " + why;
    } else if (model.uv.size() != model.points.size()) {
        if (error.empty()) error = name + ".3d has no texture coordinates for some points";
    } else {
        for (const SurfaceDef& s : model.surfaces)
            if (!s.reflectionImage.empty() && error.empty()) error = name + ".3d: the compiled form has no reflection maps";
        Add(name + ".3d", WriteCompiledMesh(model));
    }
    // Always returns the ".lwo" path, which the loader misses and so falls back to the ".3d"
    // member.
    return "Objects\\" + name + ".lwo";
}

void SceneSet::Scene(const SceneDef& scene) {
    if (const std::string why = CheckScene(scene); !why.empty()) {
        if (error.empty()) error = scene.name + ": " + why;
        return;
    }
    // The scene text is stored byte for byte under scene.name, which is the name CheckScenes looks
    // up from kShowScenes.
    const std::string text = WriteLws(scene);
    Add(scene.name, std::vector<uint8_t>(text.begin(), text.end()));
}

void SceneSet::Add(const std::string& name, std::vector<uint8_t> bytes) {
    // Names must be 1 to 31 characters long.
    if (name.empty() || name.size() > 31) {
        if (error.empty()) error = "member name \"" + name + "\" is not 1 to 31 characters";
        return;
    }
    // Duplicates are matched ignoring case. The first member is kept: identical bytes are silently
    // ignored, and different bytes record an error.
    for (const ForgedMember& m : members)
        if (LowerEqual(m.name, name)) {
            if (m.bytes != bytes && error.empty()) error = name + " is made twice with different contents";
            return;
        }
    members.push_back({name, std::move(bytes)});
}

const ForgedMember* SceneSet::Find(const std::string& name) const {
    for (const ForgedMember& m : members)
        if (LowerEqual(m.name, name)) return &m;
    return nullptr;
}

// Assigning an empty set also clears any earlier error. The recipe calls set the order of the
// members, and any recipe failure reaches `error` only after all recipes have run.
bool MakeScenes(const SceneLengths& lengths, SceneSet& set, std::string& error) {
    set = {};
    WalkScenes(set, lengths);
    FlyScenes(set, lengths);
    CreditsScene(set, lengths);
    set.model = WriteMacFile(BustModel());
    if (!set.error.empty()) {
        error = set.error;
        return false;
    }
    return true;
}

bool CheckScenes(const SceneSet& set, const SceneLengths& lengths, std::string& error) {
    // Indexed in step with kShowScenes.
    const int expected[] = {lengths.walk[0],  lengths.walk[1],  lengths.walk[2],  lengths.walk[3], lengths.fluga[0],
                            lengths.fluga[1], lengths.fluga[2], lengths.fluga[3], lengths.ide};
    {
        // The hooks exist only inside this block, so the model file below is parsed without them.
        ReadBack services(set);
        for (size_t k = 0; k < std::size(kShowScenes); ++k) {
            const std::string file = kShowScenes[k];
            const ForgedMember* member = set.Find(file);
            if (!member) {
                error = file + " was not made";
                return false;
            }
            Scene scene;
            try {
                // The loaders report failures by throwing ShowFailure.
                parseScene(scene, std::string_view(reinterpret_cast<const char*>(member->bytes.data()), member->bytes.size()),
                           file);
            } catch (const ShowFailure& failure) {
                error = file + " does not load: " + failure.what();
                return false;
            }
            // A scene that warns fails here, so each later scene starts with an empty list and the
            // reported warning belongs to this file.
            if (!ReadBack::warnings.empty()) {
                error = file + ": " + ReadBack::warnings.front();
                return false;
            }
            if (std::string why = CheckLoadedScene(scene, file, expected[k]); !why.empty()) {
                error = why;
                return false;
            }
        }
        // The textures are collected across all nine scenes, so every name is checked once.
        for (const std::string& texture : ReadBack::textures)
            if (!FindSceneTexture(texture)) {
                error = "a surface names texture \"" + texture + "\", which is not in the scene texture table";
                return false;
            }
        // Scenes are parsed here directly rather than through Read, so ".lws" members are exempt.
        // Every other member must have been requested by some loader.
        for (const ForgedMember& m : set.members)
            if (!ReadBack::filesRead.count(m.name) && !LowerEqual(m.name.substr(m.name.size() - 4), ".lws")) {
                error = m.name + " is made but no scene loads it";
                return false;
            }
    }
    std::vector<MacFileObject> model;
    std::string why;
    if (!ParseMacFile(set.model, model, why)) {
        error = std::string(kModelFile) + ": " + why;
        return false;
    }
    if (model.empty()) {
        error = std::string(kModelFile) + " has no objects";
        return false;
    }
    // An empty object anywhere in the model file fails the whole check.
    for (const MacFileObject& o : model)
        if (o.points.empty() || o.triangles.empty()) {
            error = std::string(kModelFile) + ": object \"" + o.name + "\" has no points or no triangles";
            return false;
        }
    return true;
}

bool AddSceneMembers(const SceneSet& set, Archive& archive, std::string& error) {
    if (!archive.file || archive.mode != ArchiveMode::ReadWrite) {
        error = "the archive is not open for writing";
        return false;
    }
    // Checks every name before adding anything, so a clash leaves the archive untouched. A failure
    // in the second loop, however, returns after the earlier members were already added.
    for (const ForgedMember& m : set.members)
        if (FindMember(archive, m.name) >= 0) {
            error = m.name + " is already in " + archive.name;
            return false;
        }
    for (const ForgedMember& m : set.members) {
        std::string why;
        if (!AddMember(archive, m.bytes, m.name.c_str(), &why)) {
            error = m.name + ": " + why;
            return false;
        }
    }
    return true;
}

bool MakeCheckedScenes(const std::string& dataSourceDir, SceneSet& set, std::string& error) {
    std::vector<TimelineModule> timeline;
    SceneLengths lengths;
    // The steps short-circuit, and `error` holds the message from the first step that fails.
    return ReadTimeline(dataSourceDir + "/timeline.txt", timeline, error) &&
           SceneLengthsFromTimeline(timeline, lengths, error) && MakeScenes(lengths, set, error) &&
           CheckScenes(set, lengths, error);
}

bool WriteModelFile(const SceneSet& set, const std::string& outDir, std::string& error) {
    const std::string path = outDir + "/" + kModelFile;
    // If the open fails, the stream is already bad, so the write below fails and reports the path.
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(set.model.data()), static_cast<std::streamsize>(set.model.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace forge3d

bool ForgeScenes(const std::string& dataSourceDir, Archive& archive, const std::string& outDir, std::string& error) {
    forge3d::SceneSet set;
    // The archive members are added before the model file is written; if adding them fails, the
    // model file is not written.
    return forge3d::MakeCheckedScenes(dataSourceDir, set, error) && forge3d::AddSceneMembers(set, archive, error) &&
           forge3d::WriteModelFile(set, outDir, error);
}
