// Score + timeline -> XM bytes, with the sync marks placed and checked.
#include "tools/forge/music_forge.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/xmsync.h"
#include "tools/forge/music_score.h"
#include "tools/forge/xm_writer.h"

namespace {

// The sync reader treats all eight bits of this effect's parameter as the value, so a sync can
// carry 0 to 255.
constexpr uint8_t kSyncEffect = 0x1C;  // effect S: the whole parameter byte is the value
// XM patterns hold at most 64 rows here. The grid is cut at this length, and the 256-pattern limit
// is counted in it.
constexpr int kPatternRows = 64;

// Instruments are appended in score order, so the 1-based numbers the parser put into the cells
// point at the right entry. Instruments with the same kind and the same parameters, in the same
// order, synthesize once. This includes instruments copied with `like` that add no synth keys.
bool BuildInstruments(const Score& score, XmModule& module, std::string& error) {
    std::map<std::string, SynthSample> cache;  // one synthesis per distinct kind and parameters
    for (const ScoreInstrument& ins : score.instruments) {
        std::string key = ins.kind;
        for (const auto& [k, v] : ins.synth) key += " " + k + "=" + v;
        auto it = cache.find(key);
        if (it == cache.end()) {
            SynthSample sample;
            std::string why;
            // A synthesis failure names the instrument and its score line and stops the whole
            // module.
            if (!SynthesizeSample(ins.kind, ins.synth, sample, why)) {
                error = "instrument " + ins.name + " (line " + std::to_string(ins.line) + "): " + why;
                return false;
            }
            it = cache.emplace(key, std::move(sample)).first;
        }
        XmInstrument x;
        x.name = ins.name;
        x.sample.name = ins.kind;
        // Volume, panning, envelope and vibrato below come from the score instrument, not the
        // cache. Instruments that share one synthesis can still differ in these.
        x.sample.data = it->second.data;
        x.sample.loopStart = it->second.loopStart;
        x.sample.loopLength = it->second.loopLength;
        x.sample.relativeNote = it->second.relativeNote;
        x.sample.finetune = it->second.finetune;
        x.sample.volume = ins.volume;
        x.sample.panning = ins.panning;
        x.volume = ins.envelope;
        x.fadeout = ins.fadeout;
        // The vibrato array holds type, sweep, depth and rate, in the order the score's
        // vib=TYPE:SWEEP:DEPTH:RATE gives them.
        x.vibratoType = ins.vibrato[0];
        x.vibratoSweep = ins.vibrato[1];
        x.vibratoDepth = ins.vibrato[2];
        x.vibratoRate = ins.vibrato[3];
        module.instruments.push_back(std::move(x));
    }
    return true;
}

// Cuts the grid into 64-row patterns, sharing identical ones, and lists them in order.
void BuildPatterns(const ScoreGrid& grid, int channels, XmModule& module) {
    // The last pattern may be short: a 200-row grid becomes 64, 64, 64 and 8 rows.
    for (int start = 0; start < grid.rows; start += kPatternRows) {
        XmPattern p;
        p.rows = std::min(kPatternRows, grid.rows - start);
        // `channels` can be one more than the grid's, because the module pads to an even count.
        // The padding column keeps empty cells.
        p.cells.assign(static_cast<size_t>(p.rows) * channels, XmCell{});
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < grid.channels; ++c)
                p.cells[static_cast<size_t>(r) * channels + c] =
                    grid.cells[static_cast<size_t>(start + r) * grid.channels + c];
        // A linear search for an equal pattern. When one is found, the order list repeats its
        // index instead of storing a copy, so a repeated section costs no new pattern.
        size_t index = 0;
        while (index < module.patterns.size() && !(module.patterns[index] == p)) ++index;
        if (index == module.patterns.size()) module.patterns.push_back(std::move(p));
        // The uint8_t cast holds because ForgeModule refuses more than 256 × 64 rows. That allows
        // at most 256 cuts, so every index is 255 or less.
        module.orders.push_back(static_cast<uint8_t>(index));
    }
}

}  // namespace

bool ForgeModule(const std::string& scoreText, const std::string& scoreName,
                 const TimelineModule& timeline, bool withSync, ForgedModule& out, std::string& error) {
    // Reset first, so a failure at any step leaves `out` empty rather than filled with a partial
    // module.
    out = ForgedModule{};
    Score score;
    if (!ParseScore(scoreText, scoreName, score, error)) return false;
    ScoreGrid grid;
    if (!ArrangeScore(score, grid, error)) {
        error = scoreName + ": " + error;
        return false;
    }
    // Score and timeline must agree to the row. The timeline's sync rows and times are counted
    // against this length.
    if (grid.rows != timeline.rows) {
        error = scoreName + ": the sections last " + std::to_string(grid.rows) + " rows; the timeline gives " +
                timeline.file + " " + std::to_string(timeline.rows);
        return false;
    }
    // 256 × 64 = 16384 rows is the most that fits, since each order entry is one byte.
    if (grid.rows > 256 * kPatternRows) {
        error = scoreName + ": more rows than 256 patterns hold";
        return false;
    }
    // Syncs go on the score's first channel. A sync row where the score already put an effect is
    // an error rather than an overwrite.
    if (withSync)
        for (auto [row, value] : timeline.syncs) {
            XmCell& cell = grid.At(row, 0);
            if (cell.effect || cell.param) {
                error = scoreName + ": channel " + score.channels[0].name + " has an effect at row " +
                        std::to_string(row) + ", where the timeline puts sync " + std::to_string(value);
                return false;
            }
            cell.effect = kSyncEffect;
            cell.param = static_cast<uint8_t>(value);
        }

    XmModule module;
    module.name = score.title;
    // Pads an odd channel count by one (5 becomes 6). The extra channel stays silent.
    module.channels = grid.channels + grid.channels % 2;  // FT2 plays even channel counts
    // The XM "tempo" field holds the timeline's speed, meaning ticks per row. The bpm goes in
    // separately.
    module.tempo = timeline.speed;
    module.bpm = timeline.bpm;
    if (!BuildInstruments(score, module, error)) {
        error = scoreName + ": " + error;
        return false;
    }
    // Runs after BuildInstruments so the instrument list is complete. Patterns are cut to the
    // padded channel count.
    BuildPatterns(grid, module.channels, module);
    if (!WriteXm(module, out.bytes, error)) {
        error = scoreName + ": " + error;
        return false;
    }
    // The check reads back the bytes actually written, so it also covers how the writer encoded
    // the sync effects.
    if (!VerifyModuleSyncs(out.bytes, timeline, withSync, error)) {
        error = timeline.file + " as written: " + error;
        return false;
    }
    // The counts are filled in only once everything, the read-back check included, has passed.
    out.patterns = static_cast<int>(module.patterns.size());
    out.channels = module.channels;
    out.instruments = static_cast<int>(module.instruments.size());
    out.sections = grid.sectionStarts;
    return true;
}

// Walks the order list in play order and counts absolute rows. A shared pattern that plays twice
// contributes its syncs twice, each at its own absolute row.
bool VerifyModuleSyncs(const std::vector<uint8_t>& bytes, const TimelineModule& timeline,
                       bool withSync, std::string& error) {
    XmSyncMap map;
    if (!ReadXmSync(bytes.data(), bytes.size(), map, error)) return false;
    if (map.tempo != timeline.speed || map.bpm != timeline.bpm) {
        error = "speed " + std::to_string(map.tempo) + " and bpm " + std::to_string(map.bpm) +
                " differ from the timeline's " + std::to_string(timeline.speed) + " and " +
                std::to_string(timeline.bpm);
        return false;
    }
    std::vector<std::pair<int, int>> found;
    int row = 0;
    for (int order : map.orders) {
        const XmPatternSyncs& p = map.patterns[order];
        for (int r = 0; r < p.rows; ++r, ++row)
            for (const XmSyncCommand& c : p.byRow[r]) {
                // Any sync command on a channel other than 0 fails the check.
                if (c.channel != 0) {
                    error = "row " + std::to_string(row) + " has a sync command on channel " +
                            std::to_string(c.channel) + "; only channel 0 may carry them";
                    return false;
                }
                found.push_back({row, c.value});
            }
    }
    // The rows played through the order list must match the timeline's length, so a wrong pattern
    // cut shows up here too.
    if (row != timeline.rows) {
        error = "the order list plays " + std::to_string(row) + " rows; the timeline gives " +
                std::to_string(timeline.rows);
        return false;
    }
    // With syncs off, the expected list is empty, so any sync found in the module becomes an
    // error.
    std::vector<std::pair<int, int>> want = withSync ? timeline.syncs : std::vector<std::pair<int, int>>{};
    // Compares pair by pair in play order and reports the first mismatch. A match needs
    // timeline.syncs in the same row order as they play. For example, if the timeline wants (0,1)
    // and (64,2) but only (0,1) is found, the message is "sync 2 at row 64 is missing from channel
    // 0".
    for (size_t i = 0; i < std::max(found.size(), want.size()); ++i) {
        if (i < found.size() && i < want.size() && found[i] == want[i]) continue;
        if (i >= found.size()) {
            error = "sync " + std::to_string(want[i].second) + " at row " + std::to_string(want[i].first) +
                    " is missing from channel 0";
        } else if (i >= want.size()) {
            error = "channel 0 sets sync " + std::to_string(found[i].second) + " at row " +
                    std::to_string(found[i].first) + ", which the timeline does not have";
        } else {
            error = "channel 0 sets sync " + std::to_string(found[i].second) + " at row " +
                    std::to_string(found[i].first) + " where the timeline wants " +
                    std::to_string(want[i].second) + " at row " + std::to_string(want[i].first);
        }
        return false;
    }
    return true;
}

// Forges one module for each timeline entry, in timeline order, and stops at the first failure.
// `out` then holds only the modules forged before it.
bool ForgeAllMusic(const std::string& dataDir, bool withSync, std::vector<ForgedMusic>& out,
                   std::string& error) {
    out.clear();
    std::vector<TimelineModule> timeline;
    if (!ReadTimeline(dataDir + "/timeline.txt", timeline, error)) return false;
    for (const TimelineModule& m : timeline) {
        // Takes the score name from the module name without its extension: tune.xm is read from
        // dataDir/music/tune.txt.
        std::string stem = m.file.substr(0, m.file.rfind('.'));
        std::string path = dataDir + "/music/" + stem + ".txt";
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = path + ": cannot open (the score of " + m.file + ")";
            return false;
        }
        std::ostringstream text;
        // Reads the whole score into memory. Binary mode keeps the bytes as stored, so a '\r' at a
        // line end reaches the parser unchanged.
        text << file.rdbuf();
        ForgedMusic fm;
        fm.file = m.file;
        if (!ForgeModule(text.str(), path, m, withSync, fm.module, error)) return false;
        out.push_back(std::move(fm));
    }
    return true;
}
