// Every file of the fuzz corpora loads: the seeds without complaint, the inputs that once broke
// a loader (named "crash-...") at most with a ShowFailure. Under the sanitizer build this also
// shows that they stay in bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.h"
#include "platform/failure.h"
#include "scene/object.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs load on every file of a corpus folder; returns how many there were.
template <class Load>
int RunCorpus(const std::string& folder, Load load) {
    const fs::path dir = fs::path(RU99_SOURCE_DIR) / "tests/fuzz/corpus" / folder;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        ClearSurfaceTable();
        const Bytes bytes = ReadAll(entry.path());
        const bool seed = entry.path().filename().string().rfind("crash-", 0) != 0;
        try {
            load(bytes);
        } catch (const ShowFailure& failure) {
            if (seed) ADD_FAILURE() << entry.path() << ": " << failure.what();
        }
    }
    return files;
}

class Corpus : public SceneTest {};

TEST_F(Corpus, ObjectFiles) {
    const int files = RunCorpus("object", [](const Bytes& bytes) {
        Mesh mesh;
        parseObject(bytes, "corpus.lwo", mesh);
    });
    EXPECT_GT(files, 0);
}

TEST_F(Corpus, CompiledMeshFiles) {
    const int files = RunCorpus("mesh3d", [](const Bytes& bytes) {
        Mesh mesh;
        parseCompiledMesh(bytes, "corpus.3d", mesh);
    });
    EXPECT_GT(files, 0);
}

TEST_F(Corpus, SceneFiles) {
    const int files = RunCorpus("scene", [](const Bytes& bytes) {
        Scene scene;
        parseScene(scene, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "corpus.lws");
        for (SceneObject& object : scene.objects) evaluateMotion(object.motion, 12.5f);
    });
    EXPECT_GT(files, 0);
}

}  // namespace
