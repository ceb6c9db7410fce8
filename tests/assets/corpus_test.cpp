// Replays the fuzz corpora (seeds and any saved crash inputs) through the archive reader and the TGA decoder.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/archive.h"
#include "assets/image.h"
#include "tests/assets/helpers.h"

namespace {

using namespace assets_test;

// Collects the regular files directly inside tests/fuzz/corpus/<target> under the source folder
// and skips subfolders. directory_iterator throws when the folder is missing, so a missing corpus
// fails the test instead of passing with nothing to replay.
std::vector<std::filesystem::path> CorpusFiles(const char* target) {
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder = std::filesystem::path(RU99_SOURCE_DIR) / "tests/fuzz/corpus" / target;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

class CorpusTest : public TempDirTest {};

TEST_F(CorpusTest, ArchiveInputsAreReadOrRefusedAndSurviveAnEdit) {
    const auto files = CorpusFiles("archive");
    // An empty list would let the loop below pass without checking anything, so it is refused
    // outright.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string path = Path("input.dat");
        // Each input is copied into the temporary folder first, so the edit further down never
        // changes the corpus file itself.
        std::filesystem::copy_file(file, path, std::filesystem::copy_options::overwrite_existing);
        Archive a;
        OpenArchive(a, path.c_str());
        // A refused input must give a reason, and refusal ends that input's checks.
        if (!a.file) {
            EXPECT_FALSE(a.error.empty());
            continue;
        }
        // Every member must either read back at exactly its recorded size or fail with a reason;
        // neither outcome may crash.
        for (int i = 0; i < a.count; ++i) {
            std::string error;
            auto bytes = ReadEntry(a, i, &error);
            if (bytes)
                EXPECT_EQ(bytes->size(), MemberSize(a, i));
            else
                EXPECT_FALSE(error.empty());
        }
        CloseArchive(a);

        // Any input that opened for reading must also open for writing and take an edit.
        OpenArchive(a, path.c_str(), ArchiveMode::ReadWrite);
        ASSERT_NE(a.file, nullptr) << a.error;
        int count = a.count;
        // count follows the expected member total: it drops by one only when deleting the first
        // member reports 1.
        if (count > 0 && DeleteMember(a, std::string_view(a.directory[0].name)) == 1) --count;
        ASSERT_EQ(AddMember(a, ToBytes("added"), "added"), 1);
        CloseArchive(a);
        OpenArchive(a, path.c_str());
        ASSERT_NE(a.file, nullptr) << a.error;
        EXPECT_EQ(a.count, count + 1);
        // The member was added as "added" and is found as "ADDED", so look-up ignores case.
        EXPECT_EQ(ReadMember(a, "ADDED"), ToBytes("added"));
    }
}

// Each TGA input must either decode to exactly width × height pixels or be refused with a reason.
TEST(Corpus, TgaInputsDecodeOrAreRefused) {
    const auto files = CorpusFiles("tga");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Bytes bytes = ReadFileBytes(file.string());
        std::string error;
        auto image = DecodeTga(bytes.data(), bytes.size(), &error);
        if (image)
            EXPECT_EQ(image->pixels.size(), size_t(image->width) * size_t(image->height));
        else
            EXPECT_FALSE(error.empty());
    }
}

}  // namespace
