// Mode setup: FindMode over the emulated card's list, the thirteen choices and their records,
// the failure paths, the palettes in their loading order, the fake modes' geometry, frame files.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/failure.h"
#include "video/depthmenu.h"
#include "video/vga.h"
#include "video_fixture.h"

namespace {

using video::VbeModeSpec;

// Four mode entries for building card lists. k555 and k565 both report 16 bits and differ only in
// the green field, which is what the 15- and 16-bit requests below tell apart.
constexpr VbeModeSpec k555{0x10D, 320, 200, 16, 5, 5, 5};
constexpr VbeModeSpec k565{0x10E, 320, 200, 16, 5, 6, 5};
constexpr VbeModeSpec k24{0x10F, 320, 200, 24, 8, 8, 8};
constexpr VbeModeSpec k32{0x120, 320, 200, 32, 8, 8, 8};

// Each case gives a mode list to install on the card, the size and bits to ask for, and the mode
// number FindMode should return, or -1 when none fits.
struct FindCase {
    const char* name;
    std::vector<VbeModeSpec> modes;
    int width, height, bits;
    int expected;
};

class FindModeTest : public VideoTest, public ::testing::WithParamInterface<FindCase> {};

// The list is installed before PrepareDisplay, the order every test here uses after changing the
// card.
TEST_P(FindModeTest, WalksTheListInItsOrder) {
    const FindCase& c = GetParam();
    video::Card().modes = c.modes;
    PrepareDisplay();
    EXPECT_EQ(FindMode(c.width, c.height, c.bits), c.expected);
}

// Covers the default list and custom lists. The first fitting entry in list order wins, so
// swapping two equal entries swaps the answer. A 16-bit request passes over a 5-5-5 entry, and a
// 15-bit request takes it. Width and height are matched separately, so a 200 × 320 entry does not
// fit a 320 × 200 request.
const FindCase kFindCases[] = {
    {"default_32", video::DefaultVbeModes(), 320, 200, 32, 0x120},
    {"default_24", video::DefaultVbeModes(), 320, 200, 24, 0x10F},
    {"default_16_skips_555_listed_first", video::DefaultVbeModes(), 320, 200, 16, 0x10E},
    {"default_15_takes_555", video::DefaultVbeModes(), 320, 200, 15, 0x10D},
    {"default_other_size", video::DefaultVbeModes(), 640, 480, 32, 0x112},
    {"no_such_size", video::DefaultVbeModes(), 320, 240, 32, -1},
    {"only_555_rejected_for_16", {k555}, 320, 200, 16, -1},
    {"first_of_two_matches", {{0x130, 320, 200, 32, 8, 8, 8}, {0x131, 320, 200, 32, 8, 8, 8}}, 320, 200, 32, 0x130},
    {"first_of_two_matches_reordered", {{0x131, 320, 200, 32, 8, 8, 8}, {0x130, 320, 200, 32, 8, 8, 8}}, 320, 200, 32, 0x131},
    {"width_and_height_both_matter", {{0x140, 200, 320, 32, 8, 8, 8}, k32}, 320, 200, 32, 0x120},
    {"empty_list", {}, 320, 200, 32, -1},
};

INSTANTIATE_TEST_SUITE_P(Lists, FindModeTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected record values per choice. For the real formats, screenBytes is 64000 pixels times bytes
// per pixel: 4 gives 256000 and 1 gives 64000. The fake choices 10 to 12 report depths 1001 to
// 1003 with 192000, 128000 and 64000 bytes.
struct ChoiceRecord {
    int choice;
    uint32_t screenDepth, screenBytes, kind;
};

const ChoiceRecord kChoices[] = {
    {1, 32, 256000, 0},   {2, 24, 192000, 0},    {3, 16, 128000, 0},    {4, 8, 64000, 0},
    {5, 8, 64000, 1},     {6, 8, 64000, 1},      {7, 8, 64000, 1},      {8, 8, 64000, 1},
    {9, 8, 64000, 5},     {10, 1001, 192000, 10}, {11, 1002, 128000, 11}, {12, 1003, 64000, 12},
    {13, 32, 256000, 0},
};

using SetDisplayModeTest = VideoTest;

// Every choice keeps a 32-bit 320 × 200 work picture at FrameBuffer. Its storage is 258560 bytes,
// which is 256000 plus 2560, and the picture starts 1280 bytes in, leaving 1280 bytes on each
// side. Choices 4 to 12 draw through the VGA window and set no VBE mode; the others have a VBE
// mode.
TEST_F(SetDisplayModeTest, EveryChoiceFillsTheRecordAndAllocatesTheWorkPicture) {
    for (const ChoiceRecord& c : kChoices) {
        SCOPED_TRACE("choice " + std::to_string(c.choice));
        video::ResetMachine();
        DisplayInfo info;
        ASSERT_EQ(SetMode(c.choice, info), 1);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.height, 200);
        EXPECT_EQ(info.workDepth, 32u);
        EXPECT_EQ(info.workBytes, 256000u);
        EXPECT_EQ(info.screenDepth, c.screenDepth);
        EXPECT_EQ(info.screenBytes, c.screenBytes);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.work, FrameBuffer);
        WorkStorageInfo storage = WorkStorage();
        EXPECT_EQ(storage.bytes, 258560u);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(info.work), storage.start + 1280);
        ASSERT_NE(info.screen, nullptr);
        bool vga = c.choice >= 4 && c.choice <= 12;
        EXPECT_EQ(info.screen == video::LinearPointer(video::kVgaWindow, 1), vga);
        EXPECT_EQ(video::CurrentVbeMode() == nullptr, vga);
    }
}

// Choices 1 and 13 both use the 32-bit 320 × 200 mode, choice 2 the 24-bit one and choice 3 the
// 5-6-5 one.
TEST_F(SetDisplayModeTest, VbeChoicesSetTheModeFindModeFinds) {
    for (auto [choice, mode] : {std::pair{1, 0x120}, {2, 0x10F}, {3, 0x10E}, {13, 0x120}}) {
        video::ResetMachine();
        DisplayInfo info;
        ASSERT_EQ(SetMode(choice, info), 1);
        ASSERT_NE(video::CurrentVbeMode(), nullptr);
        EXPECT_EQ(video::CurrentVbeMode()->number, mode) << "choice " << choice;
    }
}

// Which choices work on a card: VBE choices need their mode and VBE 2.0; the rest only VGA.
using ChoiceAvailability = VideoTest;

// The only 32-bit entry here is 640 × 480, so the two 32-bit choices fail and every other choice
// still finds its mode or uses VGA.
TEST_F(ChoiceAvailability, NoThirtyTwoBitModeFailsChoicesOneAndThirteenOnly) {
    for (int choice = 1; choice <= 13; ++choice) {
        video::ResetMachine();
        video::Card().modes = {k555, k565, k24, {0x112, 640, 480, 32, 8, 8, 8}};
        DisplayInfo info;
        bool fails = choice == 1 || choice == 13;
        EXPECT_EQ(SetMode(choice, info), fails ? 0 : 1) << "choice " << choice;
    }
}

// Without the 5-6-5 entry, the 16-bit choice has no mode, because 5-5-5 is not accepted for 16
// bits.
TEST_F(ChoiceAvailability, OnlyFiveFiveFiveFailsChoiceThree) {
    for (int choice = 1; choice <= 13; ++choice) {
        video::ResetMachine();
        video::Card().modes = {k555, k24, k32};
        DisplayInfo info;
        EXPECT_EQ(SetMode(choice, info), choice == 3 ? 0 : 1) << "choice " << choice;
    }
}

// Version 0x0102 is below 2.0, so every choice with a VBE mode fails, and mapping the linear frame
// buffer returns -1.
TEST_F(ChoiceAvailability, VbeBelowTwoFailsTheLinearFrameBufferChoices) {
    for (int choice = 1; choice <= 13; ++choice) {
        video::ResetMachine();
        video::Card().vbeVersion = 0x0102;
        DisplayInfo info;
        bool fails = choice <= 3 || choice == 13;
        EXPECT_EQ(SetMode(choice, info), fails ? 0 : 1) << "choice " << choice;
    }
    PrepareDisplay();
    EXPECT_EQ(MapLinearFrameBuffer(), -1);
}

// Headless, with no mode configured and AskUser, SetDisplayMode takes choice 1 without asking,
// which shows up as a 32-bit screen.
TEST_F(SetDisplayModeTest, HeadlessWithoutAModeTakesChoiceOne) {
    PrepareDisplay();
    DisplayInfo info;
    ASSERT_EQ(SetDisplayMode(320, 200, 32, AskUser, info), 1);
    EXPECT_EQ(info.screenDepth, 32u);
}

// The fake choices only support a 320 × 200 picture, so a 640 × 480 request returns 0 for each of
// them.
TEST_F(SetDisplayModeTest, FakeModesNeedThe320By200Picture) {
    PrepareDisplay();
    for (int choice : {10, 11, 12}) {
        DisplayConfig.mode = choice;
        DisplayInfo info;
        EXPECT_EQ(SetDisplayMode(640, 480, 32, AskUser, info), 0) << "choice " << choice;
    }
}

// On other processors the flag is only checked to be 0 or 1.
TEST_F(SetDisplayModeTest, MmxFlagComesFromCpuid) {
    PrepareDisplay();
#if defined(__x86_64__)
    EXPECT_EQ(HasMMX, 1u);  // every x86-64 processor reports MMX
#else
    EXPECT_LE(HasMMX, 1u);
#endif
}

// A second mapping frees the first, so the first address no longer resolves while the second does.
TEST_F(SetDisplayModeTest, MappingTheFrameBufferTwiceReleasesTheFirstMapping) {
    PrepareDisplay();
    ASSERT_EQ(FindMode(320, 200, 32), 0x120);
    int64_t first = MapLinearFrameBuffer();
    ASSERT_GE(first, 0);
    ASSERT_NE(video::LinearPointer(static_cast<uint32_t>(first), 4), nullptr);
    int64_t second = MapLinearFrameBuffer();
    ASSERT_GE(second, 0);
    EXPECT_EQ(video::LinearPointer(static_cast<uint32_t>(first), 4), nullptr);
    EXPECT_NE(video::LinearPointer(static_cast<uint32_t>(second), 4), nullptr);
}

// Expected VGA register results for one choice: picture size and whether chain-4 is on.
struct Geometry {
    int choice, width, height;
    bool chain4;
};

// Every VGA choice has a stride of 80 and starts at address 0. Chain-4 is on for choices 4 and 12
// and off for the unchained choices 10 and 11. The misc output check after the loop sees the last
// choice set, 12.
TEST_F(SetDisplayModeTest, VgaRegistersGiveEachModesGeometry) {
    for (const Geometry& g : {Geometry{4, 320, 200, true}, Geometry{10, 320, 600, false},
                              Geometry{11, 320, 400, false}, Geometry{12, 320, 200, true}}) {
        SCOPED_TRACE("choice " + std::to_string(g.choice));
        video::ResetMachine();
        DisplayInfo info;
        ASSERT_EQ(SetMode(g.choice, info), 1);
        const video::EmulatedVga& vga = video::Vga();
        video::VgaGeometry geometry = vga.Geometry();
        EXPECT_TRUE(geometry.graphics);
        EXPECT_EQ(geometry.width, g.width);
        EXPECT_EQ(geometry.height, g.height);
        EXPECT_EQ(geometry.stride, 80u);
        EXPECT_EQ(geometry.start, 0u);
        EXPECT_EQ((vga.Sequencer(4) & 0x08) != 0, g.chain4);
    }
    EXPECT_EQ(video::Vga().MiscOutput(), 0x63);  // fake mode 3 is plain mode 13h
}

// The CRT values are set even though the BIOS mode protects registers 0 to 7, which the next test
// shows blocks plain writes.
TEST_F(SetDisplayModeTest, FakeMode1ProgramsTheCrtRegistersDespiteWriteProtection) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(10, info), 1);
    const video::EmulatedVga& vga = video::Vga();
    const uint8_t expected[0x18] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x70, 0xF0, 0x00, 0x60, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x5B, 0x8C, 0x57, 0x28, 0x00, 0x58, 0x70, 0xE3};
    for (int i = 0; i < 0x18; ++i) EXPECT_EQ(vga.Crtc(i), expected[i]) << "CRT register " << i;
    EXPECT_EQ(vga.MiscOutput(), 0xE7);
    EXPECT_EQ(vga.Graphics(5), 0x40);
    EXPECT_EQ(vga.Graphics(6), 0x05);
}

// Each Out16 sends the register index in the low byte and the value in the high byte. 0x1206 tries
// to put 12h in register 6, which keeps BFh while protection is on. Writing 0Eh to register 11h
// clears the top bit of 8Eh, and the same write then takes effect.
TEST(VgaTest, WriteProtectionKeepsCrtRegistersZeroToSeven) {
    video::EmulatedVga vga;
    vga.SetBiosMode(0x13);  // register 11h = 8Eh: protected
    vga.Out16(0x3D4, 0x1206);
    EXPECT_EQ(vga.Crtc(6), 0xBF);
    vga.Out16(0x3D4, 0x0E11);
    vga.Out16(0x3D4, 0x1206);
    EXPECT_EQ(vga.Crtc(6), 0x12);
}

// Index 04h with value 06h clears chain-4, the bit 08h tested above. A 16-bit write stores its low
// byte at offset 100 and its high byte at 101 in each plane the mask selects. With chain-4 on,
// offset 203 reaches plane 3 at address 50.
TEST(VgaTest, MapMaskSelectsThePlanesAnUnchainedWriteReaches) {
    video::EmulatedVga vga;
    vga.SetBiosMode(0x13);
    vga.Out16(0x3C4, 0x0604);  // chain-4 off
    vga.Out16(0x3C4, 0x0502);  // planes 0 and 2
    vga.WriteWindow16(100, 0xBBAA);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(vga.PlaneByte(p, 100), (p == 0 || p == 2) ? 0xAA : 0) << p;
        EXPECT_EQ(vga.PlaneByte(p, 101), (p == 0 || p == 2) ? 0xBB : 0) << p;
    }
    vga.Out16(0x3C4, 0x0E04);  // chain-4 on: offset o is plane o & 3, address o >> 2
    vga.WriteWindow8(4 * 50 + 3, 0x77);
    EXPECT_EQ(vga.PlaneByte(3, 50), 0x77);
}

// ---- palettes ----

using Rgb = std::array<uint8_t, 3>;

// The cube entry in 6-bit DAC units, with 3 bits of red, 3 of green and 2 of blue. For example,
// E2h = 226 gives 226 >> 5 = 7 (63), (226 >> 2) & 7 = 0, and 226 & 3 = 2 (42).
Rgb CubeEntry(int i) { return {uint8_t(9 * (i >> 5)), uint8_t(9 * ((i >> 2) & 7)), uint8_t(21 * (i & 3))}; }

// The same scale as ScaleColour in the scan-out test, but in raw 6-bit DAC units rather than 8-bit
// screen values.
Rgb ScaleEntry(int choice, int i) {
    int v = (2 * (i % 96) + 1) / 3;
    auto u = uint8_t(v);
    bool light = i >= 96;
    switch (choice) {
        case 6: return light ? Rgb{63, u, u} : Rgb{u, 0, 0};
        case 7: return light ? Rgb{u, 63, u} : Rgb{0, u, 0};
        case 8: return light ? Rgb{u, u, 63} : Rgb{0, 0, u};
        default: return light ? Rgb{63, 63, u} : Rgb{u, u, 0};
    }
}

// Later palettes overwrite only their own entries. Choices 5 to 9 replace entries 0..191 and leave
// the cube's entries 192..255. The fake choices leave the BIOS defaults in entries 192..255.
// Choice 10 loads red, green and blue ramps of 64 entries each. Choices 11 and 12 load 128
// red-green mixes, with red from i >> 4 in steps of 8 and green from i & 15 in steps of 4, plus a
// blue ramp.
TEST_F(SetDisplayModeTest, PalettesHoldTheirEntriesOverTheEarlierOnes) {
    video::EmulatedVga bios;
    bios.SetBiosMode(0x13);  // the BIOS defaults under the fake-mode palettes
    for (int choice = 4; choice <= 12; ++choice) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        video::ResetMachine();
        DisplayInfo info;
        ASSERT_EQ(SetMode(choice, info), 1);
        for (int i = 0; i < 256; ++i) {
            Rgb want;
            if (choice == 4) want = CubeEntry(i);
            else if (choice == 5) want = i < 192 ? Rgb{uint8_t(i / 3), uint8_t(i / 3), uint8_t(i / 3)} : CubeEntry(i);
            else if (choice <= 9) want = i < 192 ? ScaleEntry(choice, i) : CubeEntry(i);
            else if (choice == 10)
                want = i < 64 ? Rgb{uint8_t(i), 0, 0} : i < 128 ? Rgb{0, uint8_t(i - 64), 0}
                       : i < 192 ? Rgb{0, 0, uint8_t(i - 128)} : bios.DacEntry(i);
            else
                want = i < 128 ? Rgb{uint8_t(8 * (i >> 4)), uint8_t(4 * (i & 15)), 0}
                       : i < 192 ? Rgb{0, 0, uint8_t(i - 128)} : bios.DacEntry(i);
            ASSERT_EQ(video::Vga().DacEntry(i), want) << "entry " << i;
        }
    }
}

// Entry 95 is the end of the dark half at full colour, 96 starts the light half at the same
// colour, and 191 is white. The check after the loop tests choice 9, whose last light entry is
// (63, 63, 63).
TEST_F(SetDisplayModeTest, ScalesEndDarkAtFullColourAndLightNearWhite) {
    for (int choice : {6, 7, 8, 9}) {
        video::ResetMachine();
        DisplayInfo info;
        ASSERT_EQ(SetMode(choice, info), 1);
        EXPECT_EQ(video::Vga().DacEntry(0), (Rgb{0, 0, 0})) << choice;
        EXPECT_EQ(video::Vga().DacEntry(95), ScaleEntry(choice, 95)) << choice;  // v = 63: full colour
        EXPECT_EQ(video::Vga().DacEntry(96), ScaleEntry(choice, 96)) << choice;  // v = 0: full colour
        EXPECT_EQ(video::Vga().DacEntry(191), ScaleEntry(choice, 191)) << choice;  // v = 63: white
    }
    EXPECT_EQ(video::Vga().DacEntry(191), (Rgb{63, 63, 63}));
}

// SetTextMode returns the card to BIOS mode 03h, which has no graphics geometry.
TEST_F(SetDisplayModeTest, TextModeAfterwards) {
    DisplayInfo info;
    ASSERT_EQ(SetMode(4, info), 1);
    SetTextMode();
    EXPECT_EQ(video::Vga().mode(), 0x03);
    EXPECT_FALSE(video::Vga().Geometry().graphics);
}

// ---- frame files ----

class FramesTest : public VideoTest {
protected:
    // Each test gets its own folder from the run's random seed and the test name, emptied before
    // the test and removed after it.
    std::filesystem::path dir;
    void SetUp() override {
        VideoTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ru99-frames-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        VideoTest::TearDown();
    }
};

// With every = 2, frames 0, 2 and 4 are saved under their own numbers. Frame f fills the picture
// with red 255 and blue f << 5, so frame 4 has blue 128, which picks the cube entry checked at the
// end.
TEST_F(FramesTest, EveryKthFrameIsSavedUnderItsNumber) {
    DisplayConfig.framesDir = (dir / "sub").string();
    DisplayConfig.every = 2;
    DisplayInfo info;
    ASSERT_EQ(SetMode(4, info), 1);
    for (int f = 0; f < 5; ++f) {
        std::fill(info.work, info.work + 64000, 0x00FF0000u | uint32_t(f) << 5);  // red, blue varies
        PresentFrame(info, 0);
    }
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(std::filesystem::exists(dir / "sub" / video::FrameFileName(f)), f % 2 == 0) << f;
    EXPECT_EQ(video::FrameFileName(4), "frame_000004.png");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "sub" / "frame_000004.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    // Pure red with blue 128 in the colour cube: index E2h = (63, 0, 42).
    EXPECT_EQ(rgb[0], 255);
    // The cube's blue level 42 is widened to 8 bits in the saved file: (42 << 2) | (42 >> 4) =
    // 170.
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], (42 << 2) | (42 >> 4));
}

// A plain file stands where a folder has to be created, so PrepareDisplay throws a ShowFailure
// whose text names the frames folder.
TEST_F(FramesTest, AFolderThatCannotBeMadeIsAClearError) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    DisplayConfig.framesDir = (dir / "file" / "frames").string();
    try {
        PrepareDisplay();
        FAIL() << "no error";
    } catch (const ShowFailure& e) {
        EXPECT_NE(std::string(e.what()).find("frames folder"), std::string::npos) << e.what();
    }
}

}  // namespace

namespace {

// Writes to 3C9h go red, green, blue and then on to the next entry, wrapping from 255 to 0. Only 6
// bits are kept, so FFh is stored as 63. A read index set through 3C7h returns components in the
// same order.
TEST(VgaTest, DacDataPortAdvancesThroughComponentsAndEntries) {
    video::EmulatedVga vga;
    vga.Out8(0x3C8, 254);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 0xFF}) vga.Out8(0x3C9, v);  // 254, 255, then 0
    EXPECT_EQ(vga.DacEntry(254), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.DacEntry(255), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(vga.DacEntry(0), (std::array<uint8_t, 3>{7, 8, 63}));  // wraps; 6 bits kept
    vga.Out8(0x3C7, 255);
    EXPECT_EQ(vga.In8(0x3C9), 4);
    EXPECT_EQ(vga.In8(0x3C9), 5);
}

}  // namespace
