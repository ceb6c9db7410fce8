// The module player: when sync marks take effect, and that marks do not change the sound.
#include "runtime/moduleplayer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include "xmfixture.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kRowFrames = 44100 * 5 / 2 / 125 * 6;  // speed 6 at 125 bpm: 5292 frames a row

void Load(ModulePlayer& player, const XmFixture& xm) {
    std::string error;
    ASSERT_TRUE(player.Load(xm.Bytes(), error)) << error;
    ASSERT_TRUE(player.Start(kRate, error)) << error;
}

void RenderTo(ModulePlayer& player, int64_t frame) {
    std::vector<int16_t> buffer;
    while (player.Rendered() < frame) {
        int n = static_cast<int>(std::min<int64_t>(1000, frame - player.Rendered()));
        buffer.resize(n * 2);
        player.Render(buffer.data(), n);
    }
}

// The value channel `channel` shows just before and at output frame `frame`.
std::pair<int, int> AroundFrame(ModulePlayer& player, int64_t frame, int channel = 0) {
    RenderTo(player, frame + 1);
    player.ApplyDue(frame - 1);
    int before = player.ChannelValue(channel);
    player.ApplyDue(frame);
    return {before, player.ChannelValue(channel)};
}

TEST(ModulePlayer, MarksTakeEffectWhenTheirRowSounds) {
    XmFixture xm;
    xm.AddPattern(16);
    xm.orders = {0};
    xm.At(0, 4, 0) = {0, 0, 0x1C, 200};
    xm.At(0, 6, 0) = {0, 0, 0x0E, 0xF5};  // lower: takes effect at once
    xm.At(0, 9, 1) = {0, 0, 0x20, 77};    // another channel: not channel 0's value
    ModulePlayer player;
    Load(player, xm);
    EXPECT_EQ(AroundFrame(player, 4 * kRowFrames), std::make_pair(0, 200));
    EXPECT_EQ(AroundFrame(player, 6 * kRowFrames), std::make_pair(200, 5));
    EXPECT_EQ(AroundFrame(player, 9 * kRowFrames), std::make_pair(5, 5));
    EXPECT_EQ(player.ChannelValue(1), 77);
    EXPECT_EQ(player.ChannelValue(30), 77);  // outside the module: the last value set anywhere
}

TEST(ModulePlayer, MarksFollowJumpsAndBreaks) {
    XmFixture xm;
    xm.AddPattern(8);
    xm.AddPattern(8);
    xm.AddPattern(8);
    xm.orders = {0, 1, 2};
    xm.At(0, 2, 1) = {0, 0, 0x0B, 2};     // jump to order 2 after row 2
    xm.At(1, 0, 0) = {0, 0, 0x1C, 99};    // skipped the first time round
    xm.At(2, 0, 0) = {0, 0, 0x0D, 0x05};  // break: the next order starts at row 5 ...
    xm.At(2, 1, 0) = {0, 0, 0x1C, 11};    // ... never reached
    xm.At(0, 5, 0) = {0, 0, 0x1C, 55};    // order 0 again after the loop: row 5
    ModulePlayer player;
    Load(player, xm);
    // Rows 0..2 of order 0, then order 2 row 0 (the break), then the song ends and restarts
    // at order 0 row 5, where 55 is set; rows 5..7, then order 1 sets 99.
    EXPECT_EQ(AroundFrame(player, 4 * kRowFrames), std::make_pair(0, 55));
    EXPECT_EQ(AroundFrame(player, 7 * kRowFrames), std::make_pair(55, 99));
    RenderTo(player, 40 * kRowFrames);
    player.ApplyDue(40 * kRowFrames);
    EXPECT_EQ(player.ChannelValue(0), 99);  // 11, behind the break, is never played
}

// Renders `seconds` of a module through the player (optionally raw libxmp, with no silencing).
std::vector<int16_t> RenderAll(const std::vector<uint8_t>& bytes, double seconds, bool raw) {
    int frames = static_cast<int>(seconds * kRate);
    std::vector<int16_t> out(frames * 2);
    if (raw) {
        xmp_context ctx = xmp_create_context();
        EXPECT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
        xmp_start_player(ctx, kRate, 0);
        xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        xmp_play_buffer(ctx, out.data(), frames * 4, 0);
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
        return out;
    }
    ModulePlayer player;
    std::string error;
    EXPECT_TRUE(player.Load(bytes, error)) << error;
    EXPECT_TRUE(player.Start(kRate, error)) << error;
    player.Render(out.data(), frames);
    return out;
}

TEST(ModulePlayer, SyncCommandsDoNotChangeTheSound) {
    XmFixture plain;
    plain.AddPattern(32);
    plain.orders = {0};
    for (int row = 0; row < 32; row += 4) {
        plain.At(0, row, 0) = {static_cast<uint8_t>(40 + row), 1, 0, 0};
        plain.At(0, row + 2, 1) = {static_cast<uint8_t>(52 + row), 1, 0, 0};
    }
    XmFixture marked = plain;
    marked.At(0, 0, 0).effect = 0x1C; marked.At(0, 0, 0).param = 0x47;   // on a sounding note
    marked.At(0, 8, 0).effect = 0x20; marked.At(0, 8, 0).param = 0x35;
    marked.At(0, 14, 1).effect = 0x1C; marked.At(0, 14, 1).param = 0x21;
    marked.At(0, 20, 0).effect = 0x0E; marked.At(0, 20, 0).param = 0xF7;

    std::vector<int16_t> reference = RenderAll(plain.Bytes(), 3.0, false);
    EXPECT_EQ(RenderAll(marked.Bytes(), 3.0, false), reference);
    EXPECT_EQ(RenderAll(plain.Bytes(), 3.0, true), reference);
    // Played as they are, the marks would sound as arpeggios: the silencing is needed.
    EXPECT_NE(RenderAll(marked.Bytes(), 3.0, true), reference);
}

}  // namespace
