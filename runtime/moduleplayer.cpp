// libxmp behind the show's music kit.
#include "runtime/moduleplayer.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace {
// Casts the untyped context pointer kept in the header back to libxmp's context type.
xmp_context Ctx(void* p) { return static_cast<xmp_context>(p); }
}  // namespace

// Release ends the player and the module first, because both calls need the context that is freed
// next.
ModulePlayer::~ModulePlayer() {
    Release();
    if (ctx_) xmp_free_context(Ctx(ctx_));
}

// The sync map is read from the untouched bytes, and the player gets the stripped copy. The
// context is created once and reused by every later load. On failure loaded_ stays false.
bool ModulePlayer::Load(const std::vector<uint8_t>& bytes, std::string& error) {
    Release();
    if (!ReadXmSync(bytes.data(), bytes.size(), syncs_, error)) return false;
    // libxmp reads effects 1Ch and 20h as effect 0 with the parameter kept, an arpeggio; the
    // show uses them only as marks, so the player gets the module without them.
    std::vector<uint8_t> silent = StripSyncEffects(bytes.data(), bytes.size(), syncs_);
    if (!ctx_) ctx_ = xmp_create_context();
    if (xmp_load_module_from_memory(Ctx(ctx_), silent.data(), static_cast<long>(silent.size())) != 0) {
        error = "the module player could not load it";
        return false;
    }
    loaded_ = true;
    return true;
}

bool ModulePlayer::Start(int rate, std::string& error) {
    if (!loaded_) {
        error = "no module loaded";
        return false;
    }
    // A restart ends the running player before starting it again from the first order.
    if (started_) xmp_end_player(Ctx(ctx_));
    started_ = false;
    if (xmp_start_player(Ctx(ctx_), rate, 0) != 0) {
        error = "the module player could not start";
        return false;
    }
    xmp_set_player(Ctx(ctx_), XMP_PLAYER_MIX, 100);  // full stereo separation
    xmp_set_player(Ctx(ctx_), XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    started_ = true;
    rendered_ = 0;
    tick_.clear();
    tickPos_ = 0;
    pending_.clear();
    // One value per module channel, all 0 until a sync command is applied.
    values_.assign(syncs_.channels, 0);
    lastValue_ = 0;
    lastAppliedAt_ = 0;
    return true;
}

// Each pending change is stamped with rendered_ before this tick's samples are handed out. That
// count is the output frame where the tick's first sample will sit.
void ModulePlayer::RenderTick() {
    xmp_play_frame(Ctx(ctx_));
    xmp_frame_info info;
    xmp_get_frame_info(Ctx(ctx_), &info);
    // The first tick of a row: its sync commands take effect when this tick's sound plays.
    if (info.frame == 0 && info.pattern >= 0 &&
        info.pattern < static_cast<int>(syncs_.patterns.size())) {
        const XmPatternSyncs& pattern = syncs_.patterns[info.pattern];
        if (info.row >= 0 && info.row < pattern.rows)
            for (const XmSyncCommand& c : pattern.byRow[info.row])
                pending_.push_back({rendered_, c.channel, c.value});
    }
    const int16_t* samples = static_cast<const int16_t*>(info.buffer);
    // buffer_size counts bytes, so halving it gives the number of int16 samples.
    tick_.insert(tick_.end(), samples, samples + info.buffer_size / 2);
}

void ModulePlayer::Render(int16_t* out, int frames) {
    if (!started_) {
        // Each stereo frame is two int16 samples, which is 4 bytes.
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
        return;
    }
    while (frames > 0) {
        if (tickPos_ >= tick_.size()) {
            tick_.clear();
            tickPos_ = 0;
            RenderTick();
            continue;
        }
        // Frames left in the tick are half the unread samples. Asking for 1000 frames with 1764
        // samples left takes 882 frames; the loop then renders a new tick.
        size_t take = std::min(static_cast<size_t>(frames), (tick_.size() - tickPos_) / 2);
        std::memcpy(out, tick_.data() + tickPos_, take * 4);
        out += take * 2;
        tickPos_ += take * 2;
        frames -= static_cast<int>(take);
        rendered_ += static_cast<int64_t>(take);
    }
}

void ModulePlayer::ApplyDue(int64_t position) {
    // Ticks append entries in rendered_ order, so stopping at the first entry not yet due is
    // enough.
    while (!pending_.empty() && pending_.front().at <= position) {
        const Pending& p = pending_.front();
        if (p.channel < static_cast<int>(values_.size())) values_[p.channel] = p.value;
        lastValue_ = p.value;
        lastAppliedAt_ = p.at;
        pending_.pop_front();
    }
}

int ModulePlayer::ChannelValue(int channel) const {
    if (channel >= 0 && channel < static_cast<int>(values_.size())) return values_[channel];
    return lastValue_;
}

// ctx_, syncs_ and values_ are kept for the next Load.
void ModulePlayer::Release() {
    if (started_) xmp_end_player(Ctx(ctx_));
    if (loaded_) xmp_release_module(Ctx(ctx_));
    started_ = loaded_ = false;
    tick_.clear();
    tickPos_ = 0;
    pending_.clear();
}
