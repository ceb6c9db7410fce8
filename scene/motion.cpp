// Motion block reading and keyframe evaluation (Hermite segments with tension, continuity, bias).
#include "scene/motion.h"

#include <cmath>
#include <string>

#include "numeric/extended80.h"

#include "scene/tokens.h"

void allocateKeys(MotionChannel& channel, int32_t keyCount, int32_t lastFrame) {
    channel.keys.assign(keyCount > 0 ? static_cast<size_t>(keyCount) : 0, MotionKey{});
    channel.lastFrame = lastFrame;
}

namespace {

// Keywords that begin a motion, an envelope or a scene item: never part of a motion block.
bool startsBlock(std::string_view token) {
    static constexpr std::string_view kStarts[] = {
        "LoadObject", "AddNullObject", "AddBone", "AddLight", "ObjectMotion", "BoneMotion", "LightMotion",
        "CameraMotion", "(envelope)", "ObjDissolve", "Metamorph", "ZoomFactor", "LgtIntensity", "FlareIntensity"};
    for (std::string_view start : kStarts)
        if (token == start) return true;
    return false;
}

}  // namespace

void readMotion(TokenStream& stream, MotionChannel& channel) {
    const int32_t channels = stream.readInt("the channel count");
    if (channels < 1 || channels > kMaxChannels)
        stream.fail("a motion has " + std::to_string(channels) + " channels; 1 to 9 are possible");
    const int32_t keyCount = stream.readInt("the key count");
    // 0 keys is a motion that sets nothing (last frame 0); fewer is not a count.
    if (keyCount < 0) stream.fail("a motion has " + std::to_string(keyCount) + " keys");
    // Every key is at least channels + 5 tokens of one character and a separator each.
    const size_t remaining = stream.text.size() - stream.position;
    if (static_cast<uint64_t>(keyCount) * (channels + 5) * 2 > remaining + 1)
        stream.fail("a motion claims " + std::to_string(keyCount) + " keys, more than the file holds");
    allocateKeys(channel, keyCount, 1);
    for (int32_t k = 0; k < keyCount; ++k) {
        MotionKey& key = channel.keys[k];
        for (int32_t c = 0; c < channels; ++c) key.values[c] = stream.readFloat("a key value");
        key.frame = stream.readInt("a key frame");
        key.linear = stream.readInt("a key's linear flag");
        key.tension = stream.readFloat("a key's tension");
        key.continuity = stream.readFloat("a key's continuity");
        key.bias = stream.readFloat("a key's bias");
        if (k > 0 && key.frame <= channel.keys[k - 1].frame)
            stream.fail("key frame " + std::to_string(key.frame) + " does not follow frame " +
                        std::to_string(channel.keys[k - 1].frame));
    }
    // Whatever stands between the last key and EndBehavior is skipped, but not the start of
    // another motion or item: a block without its EndBehavior must not swallow the next one.
    for (;;) {
        const auto token = stream.next();
        if (!token) stream.fail("a motion block has no EndBehavior");
        if (*token == "EndBehavior") break;
        if (startsBlock(*token)) stream.fail("a motion block has no EndBehavior before " + std::string(*token));
    }
    channel.endBehaviour = stream.readInt("the end behaviour");
    if (channel.endBehaviour < END_RESET || channel.endBehaviour > END_REPEAT)
        stream.fail("end behaviour " + std::to_string(channel.endBehaviour) + " is not 0, 1 or 2");
    channel.channelCount = channels;
    channel.lastFrame = channel.keys.empty() ? 0 : channel.keys.back().frame;
    if (channel.endBehaviour == END_REPEAT && channel.lastFrame <= 0 && keyCount > 1)
        stream.fail("a repeating motion ends at frame " + std::to_string(channel.lastFrame) +
                    "; it must end after frame 0");
}

void readEnvelope(TokenStream& stream, Envelope& channel) {
    const size_t mark = stream.mark();
    if (stream.readName("an envelope") == "(envelope)") {
        readMotion(stream, channel);
        return;
    }
    stream.restore(mark);
    allocateKeys(channel, 1, 0);
    channel.channelCount = 1;
    channel.keys[0].values[0] = stream.readFloat("an envelope value");
}

namespace {

void copyValues(MotionChannel& channel, const MotionKey& key) {
    for (int32_t c = 0; c < channel.channelCount; ++c) channel.values[c] = key.values[c];
}

// trunc(x) mod lastFrame for x > lastFrame > 0, safe for any float.
int32_t repeatFrame(float x, int32_t lastFrame) {
    const double whole = std::trunc(static_cast<double>(x));
    if (!(whole < 9.0e18)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(whole) % lastFrame);
}

float frameGap(const MotionKey& later, const MotionKey& earlier) {
    return static_cast<float>(int64_t{later.frame} - earlier.frame);
}

}  // namespace

void evaluateMotion(MotionChannel& channel, float frame) {
    const std::vector<MotionKey>& keys = channel.keys;
    const size_t count = keys.size();
    if (count == 0) return;
    if (count == 1) {
        copyValues(channel, keys[0]);
        return;
    }
    float x = frame;
    if (x > static_cast<float>(channel.lastFrame)) {
        if (channel.endBehaviour == END_RESET) {
            copyValues(channel, keys.front());
            return;
        }
        if (channel.endBehaviour == END_STOP) {
            copyValues(channel, keys.back());
            return;
        }
        // END_REPEAT: the fraction is dropped, so after the first pass the motion moves in
        // whole frames (intended).
        if (channel.endBehaviour == END_REPEAT && channel.lastFrame > 0)
            x = static_cast<float>(repeatFrame(x, channel.lastFrame));
    }
    // The first key from the second on whose frame is not below x; a frame before the first key
    // uses the first segment, and one past the last (or NaN) the last segment.
    size_t k1 = 1;
    while (k1 + 1 < count && static_cast<float>(keys[k1].frame) < x) ++k1;
    const MotionKey& key0 = keys[k1 - 1];
    const MotionKey& key1 = keys[k1];
    const MotionKey* previous = k1 >= 2 ? &keys[k1 - 2] : nullptr;
    const MotionKey* next = k1 + 1 < count ? &keys[k1 + 1] : nullptr;

    // t, span and the tangent factors are rounded to single precision when stored; everything
    // else is formed in extended precision and rounded once, into the channel's values.
    using X = X87Float;
    const float span = frameGap(key1, key0);
    const float t = static_cast<float>((X{x} - key0.frame) / span);
    const int32_t channels = channel.channelCount;
    if (key1.linear != 0) {
        for (int32_t c = 0; c < channels; ++c)
            channel.values[c] = static_cast<float>(key0.values[c] + t * (X{key1.values[c]} - key0.values[c]));
        return;
    }
    const X t2 = X{t} * t, t3 = t2 * t;
    const X h1 = 2 * t3 - 3 * t2 + 1;
    const X h2 = 3 * t2 - 2 * t3;
    const X h3 = t3 - 2 * t2 + t;
    const X h4 = t3 - t2;
    const float a0 = static_cast<float>((1 - X{key0.tension}) * (1 + X{key0.continuity}) * (1 + X{key0.bias}));
    const float b0 = static_cast<float>((1 - X{key0.tension}) * (1 - X{key0.continuity}) * (1 - X{key0.bias}));
    const float a1 = static_cast<float>((1 - X{key1.tension}) * (1 - X{key1.continuity}) * (1 + X{key1.bias}));
    const float b1 = static_cast<float>((1 - X{key1.tension}) * (1 + X{key1.continuity}) * (1 - X{key1.bias}));
    const float adj0 = previous ? static_cast<float>(X{span} / frameGap(key1, *previous)) : 0;
    const float adj1 = next ? static_cast<float>(X{span} / frameGap(*next, key0)) : 0;
    for (int32_t c = 0; c < channels; ++c) {
        const X y0 = key0.values[c], y1 = key1.values[c];
        const X d = y1 - y0;
        const X outgoing = previous ? ((y0 - previous->values[c]) * a0 + d * b0) * adj0 : X{0.5} * (X{a0} + b0) * d;
        const X incoming = next ? ((next->values[c] - y1) * b1 + d * a1) * adj1 : X{0.5} * (X{a1} + b1) * d;
        channel.values[c] = static_cast<float>(y0 * h1 + y1 * h2 + outgoing * h3 + incoming * h4);
    }
}
