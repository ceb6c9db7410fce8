// Keyed curves: object, bone, light and camera motions (9 channels) and envelopes (1 channel),
// read from the scene text and evaluated with Kochanek-Bartels Hermite splines.
#pragma once

#include <cstdint>
#include <vector>

struct TokenStream;

inline constexpr int END_RESET = 0;   // past the last key: the first key's values
inline constexpr int END_STOP = 1;    // past the last key: the last key's values
inline constexpr int END_REPEAT = 2;  // past the last key: whole frames modulo the last frame

inline constexpr int kMaxChannels = 9;

// One key. Its neighbours are the entries before and after it in the channel's key array.
struct MotionKey {
    float values[kMaxChannels] = {};  // the first channelCount are used
    float tension = 0, continuity = 0, bias = 0;
    int32_t linear = 0;  // non-zero: the segment ending at this key is a straight line
    int32_t frame = 0;
};

struct MotionChannel {
    // Written by evaluateMotion. For a 9-channel motion: position x, y, z; heading, pitch, bank
    // (degrees); scale x, y, z.
    float values[kMaxChannels] = {};
    std::vector<MotionKey> keys;  // ascending frames
    int32_t channelCount = 0;     // 1 ... 9
    int32_t lastFrame = 0;        // frame of the last key
    int32_t endBehaviour = END_RESET;

    int32_t keyCount() const { return static_cast<int32_t>(keys.size()); }
};

// One channel; its value is values[0]. A constant envelope has one key.
using Envelope = MotionChannel;

// Makes keyCount zeroed keys and sets the initial last frame.
void allocateKeys(MotionChannel& channel, int32_t keyCount, int32_t lastFrame);
// Reads one motion block (channel count, key count, keys, EndBehavior). Rejects, naming the file
// and line: channel counts outside 1 ... 9, no keys, more keys than the text holds, key frames
// that do not increase, end behaviours other than 0, 1, 2, and END_REPEAT with a last frame of
// 0 or less.
void readMotion(TokenStream& stream, MotionChannel& channel);
// "(envelope)" and a motion block, or one number: a constant envelope.
void readEnvelope(TokenStream& stream, Envelope& channel);
// Writes the channel's values at a fractional frame. A channel without keys is left as it is.
void evaluateMotion(MotionChannel& channel, float frame);
