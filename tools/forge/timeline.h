// The show's timeline table (data/timeline.txt): modules, their parts and end conditions, and
// the rows at which channel 0 of each module sets its sync values.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TimelinePart {
    std::string name;
    bool endsOnMark = false;
    int mark = 0;          // 0..255 when endsOnMark
    double seconds = 0.0;  // scene time when !endsOnMark
    int endRow = -1;       // the row whose sync first sets `mark` after the previous part; -1 for time parts
};

struct TimelineModule {
    std::string file;
    int bpm = 0, speed = 0, rows = 0;
    std::vector<TimelinePart> parts;
    std::vector<std::pair<int, int>> syncs;  // (row, value), sorted by row, one per row
    int line = 0;                            // where the module line stands, for messages
    double RowSeconds() const { return 2.5 / bpm * speed; }
};

// Reads and checks the table. On failure returns false with "FILE:LINE: reason" in `error`.
bool ReadTimeline(const std::string& path, std::vector<TimelineModule>& out, std::string& error);
// The same for text already in memory; `name` is used in messages.
bool ParseTimeline(const std::string& text, const std::string& name,
                   std::vector<TimelineModule>& out, std::string& error);
