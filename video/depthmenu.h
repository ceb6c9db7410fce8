// The depth menu: thirteen screen formats in a box on the text screen, chosen with the cursor
// keys and Return, left with Escape.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/textscreen.h"

namespace video {

constexpr int kDepthChoices = 13;
extern const char* const kDepthItems[kDepthChoices];  // texts in menu order, choice 1 first

constexpr uint8_t kAttrHeading = 0x07;   // light grey on black
constexpr uint8_t kAttrSelected = 0x1A;  // bright green on blue: the box and the selected item
constexpr uint8_t kAttrItem = 0x18;      // dark grey on blue

// The menu's logic: draws into screen, calls show after every drawing and readKey for every key
// byte (extended keys as 0 followed by the scan code). Returns the choice 1..13, 0 on Escape.
int RunDepthMenu(int width, int height, platform::TextScreen& screen,
                 const std::function<uint8_t()>& readKey,
                 const std::function<void(const platform::TextScreen&)>& show);

}  // namespace video

// Text mode, the menu in the terminal, keys from the key queue: the DepthChoice, 0 on Escape.
int DepthMenu(int width, int height);
