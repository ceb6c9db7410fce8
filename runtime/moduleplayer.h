// One XM module played through libxmp, one tick at a time, with the module's sync commands
// scheduled at the output frame where their row starts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/xmsync.h"

class ModulePlayer {
public:
    ModulePlayer() = default;
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;
    ~ModulePlayer();

    // Reads the sync commands, silences them for the player, and loads the module.
    bool Load(const std::vector<uint8_t>& bytes, std::string& error);
    // Starts (or restarts) from the first order at `rate` frames per second; all sync values 0.
    bool Start(int rate, std::string& error);
    // Renders the next `frames` stereo frames (interleaved int16). Silence when not started.
    void Render(int16_t* out, int frames);
    // Applies every sync change whose row started at or before output frame `position`.
    void ApplyDue(int64_t position);
    int ChannelValue(int channel) const;  // a channel outside the module: the last value set
    int64_t Rendered() const { return rendered_; }
    int64_t LastAppliedAt() const { return lastAppliedAt_; }  // the output frame of the last change applied
    void Release();  // stops and frees the module
    bool Loaded() const { return loaded_; }
    const XmSyncMap& Syncs() const { return syncs_; }

private:
    struct Pending {
        int64_t at;
        int channel;
        int value;
    };
    void RenderTick();

    void* ctx_ = nullptr;  // xmp_context
    bool loaded_ = false;
    bool started_ = false;
    XmSyncMap syncs_;
    int64_t rendered_ = 0;
    std::vector<int16_t> tick_;  // the last tick's samples not yet handed out
    size_t tickPos_ = 0;
    std::deque<Pending> pending_;
    std::vector<int> values_;
    int lastValue_ = 0;
    int64_t lastAppliedAt_ = 0;
};
