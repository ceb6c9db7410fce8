// Motion blocks and envelopes read from text, evaluated with the three end behaviours.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "scene/motion.h"
#include "scene/tokens.h"

namespace {

// Keys (0, 0), (10, 5; T 0.3, C -0.2, B 0.4), (25, -3; T -0.5, C 0.6, B -0.1), (30, 2).
std::string FourKeys(int endBehaviour, int linearAt25 = 0) {
    // Builds a one-channel motion block: the lines "1" and "4" give the channel count and the key
    // count, and each key is a value line followed by a line of frame, linear flag, tension,
    // continuity and bias. linearAt25 becomes the linear flag of the key at frame 25.
    return "1\n4\n"
           "0\n0 0 0 0 0\n"
           "5\n10 0 0.3 -0.2 0.4\n"
           "-3\n25 " + std::to_string(linearAt25) + " -0.5 0.6 -0.1\n"
           "2\n30 0 0 0 0\n"
           "EndBehavior " + std::to_string(endBehaviour) + "\n";
}

// Each call reads exactly one motion block from a fresh stream, so the text must hold nothing the
// reader would take as a second block.
MotionChannel Read(const std::string& text) {
    TokenStream stream(text, "test.lws");
    MotionChannel channel;
    readMotion(stream, channel);
    return channel;
}

// Evaluation writes its result into channel.values rather than returning it, so this helper reads
// back values[0], the only channel in the single-channel blocks used here.
float At(MotionChannel& channel, float frame) {
    evaluateMotion(channel, frame);
    return channel.values[0];
}

struct MotionCase {
    int endBehaviour;
    int linearAt25;
    float frame;
    float expected;
};

TEST(Motion, KnownValues) {
    const MotionCase cases[] = {
        {END_STOP, 0, 3.5f, 2.04646f},     {END_STOP, 0, 12.7f, 4.13064f}, {END_STOP, 0, 26, -3.08736f},
        {END_STOP, 0, 10, 5},              {END_STOP, 0, 35, 2},           {END_STOP, 0, 30, 2},
        {END_RESET, 0, 35, 0},             {END_REPEAT, 0, 37.6f, 4.04731f}, {END_REPEAT, 0, 7, 4.04731f},
        {END_STOP, 1, 20, -0.33333f},  // straight line from 5 to -3
    };
    for (const MotionCase& c : cases) {
        MotionChannel channel = Read(FourKeys(c.endBehaviour, c.linearAt25));
        // The tolerance is absolute, so the expected values only need to be stated to about five
        // decimal places.
        EXPECT_NEAR(At(channel, c.frame), c.expected, 6e-6) << "end " << c.endBehaviour << " frame " << c.frame;
    }
}

// Exact float equality here checks that the spline lands on the stored key value at a key's own
// frame, not merely near it.
TEST(Motion, KeyFramesAreHitExactly) {
    MotionChannel channel = Read(FourKeys(END_STOP));
    EXPECT_EQ(At(channel, 10), 5.0f);
    EXPECT_EQ(At(channel, 25), -3.0f);
    EXPECT_EQ(At(channel, 0), 0.0f);
}

// 37.6 and 67.99 truncate to 37 and 67, which wrap by the 30-frame length to 7. The first pass
// keeps 7.6 as it is, so it differs from frame 7.
TEST(Motion, RepeatDropsTheFractionOfTheFrame) {
    MotionChannel channel = Read(FourKeys(END_REPEAT));
    const float whole = At(channel, 7);
    EXPECT_EQ(At(channel, 37.6f), whole);
    EXPECT_EQ(At(channel, 67.99f), whole);
    EXPECT_NE(At(channel, 7.6f), whole);  // within the first pass the fraction counts
}

// lastFrame comes from the frame of the last key (30), not from the key count.
TEST(Motion, ReaderStoresCountsFramesAndEndBehaviour) {
    MotionChannel channel = Read(FourKeys(END_REPEAT));
    EXPECT_EQ(channel.channelCount, 1);
    EXPECT_EQ(channel.keyCount(), 4);
    EXPECT_EQ(channel.lastFrame, 30);
    EXPECT_EQ(channel.endBehaviour, END_REPEAT);
    EXPECT_FLOAT_EQ(channel.keys[1].tension, 0.3f);
    EXPECT_FLOAT_EQ(channel.keys[2].continuity, 0.6f);
    EXPECT_FLOAT_EQ(channel.keys[2].bias, -0.1f);
}

// Whitespace in place of newlines reads the same. The keys are value 4 at frame 0 and value 10 at
// frame 20, so frame 10 gives (4 + 10) / 2 = 7.
TEST(Motion, TwoPlainKeysGiveTheMeanHalfway) {
    MotionChannel channel = Read("1 2  4 0 0 0 0 0  10 20 0 0 0 0  EndBehavior 1");
    EXPECT_FLOAT_EQ(At(channel, 10), 7);
}

// Each key carries nine values before its frame field. Channel c goes from c at frame 0 to c + 10
// at frame 10, so frame 5 gives c + 5 in every channel.
TEST(Motion, NineChannelsAreEvaluatedTogether) {
    MotionChannel channel = Read("9 2\n"
                                 "0 1 2 3 4 5 6 7 8 0 0 0 0 0\n"
                                 "10 11 12 13 14 15 16 17 18 10 0 0 0 0\n"
                                 "EndBehavior 1");
    evaluateMotion(channel, 5);
    for (int c = 0; c < 9; ++c) EXPECT_FLOAT_EQ(channel.values[c], c + 5.0f) << c;
}

// Both keys are linear: value 0 at frame 10 and value 10 at frame 20. Frame 5 lies before the
// first key, and the line through them is extended to give -5 rather than being clamped to 0.
TEST(Motion, FrameBeforeTheFirstKeyUsesTheFirstSegment) {
    MotionChannel channel = Read("1 2  0 10 1 0 0 0  10 20 1 0 0 0  EndBehavior 1");
    EXPECT_FLOAT_EQ(At(channel, 5), -5);  // the line through (10, 0) and (20, 10)
}

// A bare number becomes one key at frame 0 with lastFrame 0, giving the same value at every frame,
// negative ones too. The reader takes only that number and leaves the next token in the stream.
// The "(envelope)" marker instead introduces a full motion block: 0 at frame 0 and 1 at frame 10,
// so frame 5 gives 0.5.
TEST(Motion, EnvelopesConstantAndKeyed) {
    TokenStream constant("0.75 NextKeyword", "test.lws");
    Envelope flat;
    readEnvelope(constant, flat);
    EXPECT_EQ(flat.keyCount(), 1);
    EXPECT_EQ(flat.lastFrame, 0);
    for (float frame : {0.0f, 1.5f, 100.0f, -3.0f}) EXPECT_EQ(At(flat, frame), 0.75f) << frame;
    EXPECT_EQ(constant.readName("the next token"), "NextKeyword");

    TokenStream keyed("(envelope) 1 2  0 0 0 0 0 0  1 10 0 0 0 0  EndBehavior 1", "test.lws");
    Envelope curve;
    readEnvelope(keyed, curve);
    EXPECT_EQ(curve.keyCount(), 2);
    EXPECT_FLOAT_EQ(At(curve, 5), 0.5f);
}

// A single key at frame 0 under EndBehavior 2 leaves a repeat length of zero, and evaluation at
// frame 50 still returns the key's value 4.
TEST(Motion, SingleKeyRepeatAtFrameZeroIsAccepted) {
    MotionChannel channel = Read("1 1  4 0 0 0 0 0  EndBehavior 2");
    EXPECT_EQ(At(channel, 50), 4);
}

// A default channel has no keys, and evaluateMotion leaves whatever is already in values
// unchanged.
TEST(Motion, ChannelWithoutKeysIsLeftAlone) {
    MotionChannel channel;
    channel.values[0] = 3;
    evaluateMotion(channel, 10);
    EXPECT_EQ(channel.values[0], 3);
}

// allocateKeys takes the key count and then lastFrame. Every field of each new key reads zero.
TEST(Motion, AllocateKeysZeroesThem) {
    MotionChannel channel;
    allocateKeys(channel, 3, 7);
    ASSERT_EQ(channel.keyCount(), 3);
    EXPECT_EQ(channel.lastFrame, 7);
    for (const MotionKey& key : channel.keys) {
        EXPECT_EQ(key.frame, 0);
        EXPECT_EQ(key.linear, 0);
        EXPECT_EQ(key.tension, 0);
    }
}

}  // namespace
