// The sound setup screen: pick an output device (or no sound) on the first page, confirm the
// mixing settings on the second. Return twice starts, Escape twice quits.
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

class SetupScreen {
public:
    enum class Result { Continue, Start, Quit };

    // `devices` are the system's output devices; the list shows "Default device" first and
    // "No sound" last.
    explicit SetupScreen(std::vector<std::string> devices);

    void Draw(platform::TextScreen& screen) const;
    // One key byte (extended keys as 0 then the scan code).
    Result Key(unsigned char key);

    bool NoSound() const { return selected_ == static_cast<int>(items_.size()) - 1; }
    // The device to open: "" for the default device.
    std::string Device() const { return selected_ == 0 || NoSound() ? "" : items_[selected_]; }
    int Selected() const { return selected_; }
    int Page() const { return page_; }

private:
    std::vector<std::string> items_;
    int selected_ = 0;
    int page_ = 0;
    bool extended_ = false;
};
