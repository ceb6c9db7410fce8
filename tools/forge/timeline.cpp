// Reader and checker of the timeline table.
#include "tools/forge/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// "sync 4 2 # kick" gives the three words sync, 4 and 2; a blank or comment-only line gives none,
// and ParseTimeline skips it. Carriage returns count as whitespace for >>, so files with CRLF
// endings split the same way.
std::vector<std::string> Words(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// A whole decimal integer in [lo, hi]; nothing else in the word.
bool ParseInt(const std::string& word, int lo, int hi, int& value) {
    // The nine-character cap, sign included, keeps every accepted word within the range of long,
    // so strtol cannot overflow before the range check.
    if (word.empty() || word.size() > 9) return false;
    // Only a leading minus is allowed; a plus sign fails the digit loop, and a lone "-" fails the
    // next check.
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return false;
    // Words such as "12a", "1.0" and "0x10" are refused; leading zeros pass, so "007" reads as 7.
    for (size_t k = i; k < word.size(); ++k)
        if (word[k] < '0' || word[k] > '9') return false;
    long v = std::strtol(word.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    // value is left untouched whenever false is returned.
    value = static_cast<int>(v);
    return true;
}

bool ParseSeconds(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    // value is written even when the word is then refused.
    value = std::strtod(word.c_str(), &end);
    // The end check refuses trailing text such as "2s"; isfinite refuses "inf" and "nan"; zero and
    // negative times fail the last test.
    return end == word.c_str() + word.size() && std::isfinite(value) && value > 0.0;
}

// Sorts the syncs and finds each mark part's end row: the first sync setting its mark after
// the previous part's.
bool FinishModule(TimelineModule& m, std::string& error) {
    // The pairs sort by row and then by value; addSync allows one sync per row, so this is simply
    // row order.
    std::sort(m.syncs.begin(), m.syncs.end());
    // Starting at -1 lets the first mark part end on row 0.
    int from = -1;
    // With syncs (8,1), (16,2) and (24,1) and two parts both waiting for mark 1, the first ends on
    // row 8 and the second on row 24. Time parts are skipped and do not move from.
    for (TimelinePart& part : m.parts) {
        if (!part.endsOnMark) continue;
        auto it = std::find_if(m.syncs.begin(), m.syncs.end(), [&](const std::pair<int, int>& s) {
            return s.first > from && s.second == part.mark;
        });
        if (it == m.syncs.end()) {
            error = "module " + m.file + ": part " + part.name + " waits for mark " +
                    std::to_string(part.mark) + ", which no sync sets after row " +
                    std::to_string(from);
            return false;
        }
        part.endRow = it->first;
        from = it->first;
    }
    return true;
}

}  // namespace

// out is cleared first; on failure it keeps whatever was built so far, and error reads "name:line:
// why".
bool ParseTimeline(const std::string& text, const std::string& name,
                   std::vector<TimelineModule>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    // Rows already set in the current module, to refuse two values on one row.
    std::vector<int> syncLine;
    // syncLine holds the number of the line that set each row, and 0 means free, since line
    // numbers start at 1.
    auto addSync = [&](int row, int value) {
        TimelineModule& m = out.back();
        if (row < 0 || row >= m.rows)
            return fail("sync row " + std::to_string(row) + " is outside the module's " +
                        std::to_string(m.rows) + " rows");
        if (syncLine[row] != 0)
            return fail("row " + std::to_string(row) + " already has a sync (line " +
                        std::to_string(syncLine[row]) + ")");
        syncLine[row] = number;
        m.syncs.push_back({row, value});
        return true;
    };

    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "module") {
            // For example "module song.mod bpm 125 speed 6 rows 2048".
            if (w.size() != 8 || w[2] != "bpm" || w[4] != "speed" || w[6] != "rows")
                return fail("expected: module FILE bpm B speed S rows N");
            TimelineModule m;
            m.file = w[1];
            m.line = number;
            if (!ParseInt(w[3], 32, 255, m.bpm)) return fail("bpm must be 32..255");
            if (!ParseInt(w[5], 1, 31, m.speed)) return fail("speed must be 1..31");
            if (!ParseInt(w[7], 1, 256 * 64, m.rows)) return fail("rows must be 1..16384");
            for (const TimelineModule& other : out)
                if (other.file == m.file) return fail("module " + m.file + " appears twice");
            // The previous module is still out.back() here, so its syncs are sorted and its mark
            // parts resolved before the next one starts.
            if (!out.empty() && !FinishModule(out.back(), error)) return false;
            out.push_back(std::move(m));
            // m has been moved from, so the row count is read from out.back(); every row starts
            // free again for each module.
            syncLine.assign(out.back().rows, 0);
            continue;
        }
        if (out.empty()) return fail("'" + key + "' before the first module line");
        TimelineModule& m = out.back();
        if (key == "part") {
            if (w.size() != 4) return fail("expected: part NAME mark V  or  part NAME time SECONDS");
            TimelinePart part;
            part.name = w[1];
            if (w[2] == "mark") {
                part.endsOnMark = true;
                if (!ParseInt(w[3], 0, 255, part.mark)) return fail("mark must be 0..255");
            } else if (w[2] == "time") {
                if (!ParseSeconds(w[3], part.seconds)) return fail("time must be a positive number of seconds");
            } else {
                return fail("a part ends on 'mark' or 'time', not '" + w[2] + "'");
            }
            // Parts keep their file order, which is the order FinishModule resolves them in.
            m.parts.push_back(part);
        } else if (key == "sync") {
            int row = 0, value = 0;
            if (w.size() != 3) return fail("expected: sync ROW VALUE");
            // This bound only keeps the number parseable; addSync then checks the row against the
            // module's row count.
            if (!ParseInt(w[1], 0, 1 << 20, row)) return fail("sync row must be a whole number of 0 or more");
            if (!ParseInt(w[2], 0, 255, value)) return fail("sync value must be 0..255");
            if (!addSync(row, value)) return false;
        } else if (key == "beats") {
            int from = 0, to = 0, step = 0;
            // At least one value is required, so the modulo below never divides by zero.
            if (w.size() < 5) return fail("expected: beats FROM TO STEP V1 [V2 ...]");
            if (!ParseInt(w[1], 0, 1 << 20, from) || !ParseInt(w[2], 0, 1 << 20, to) || from >= to)
                return fail("beats needs rows FROM < TO");
            if (!ParseInt(w[3], 1, 1 << 20, step)) return fail("beats step must be 1 or more");
            std::vector<int> values;
            for (size_t i = 4; i < w.size(); ++i) {
                int v = 0;
                if (!ParseInt(w[i], 0, 255, v)) return fail("beat values must be 0..255");
                values.push_back(v);
            }
            // TO is excluded and the values cycle: "beats 0 16 4 1 2" sets rows 0, 4, 8 and 12 to
            // 1, 2, 1 and 2.
            for (int row = from, k = 0; row < to; row += step, ++k)
                if (!addSync(row, values[k % values.size()])) return false;
        } else {
            return fail("unknown keyword '" + key + "'");
        }
    }
    // Empty text, or text with only comments, ends here, with no line number in the message.
    if (out.empty()) {
        error = name + ": no module line";
        return false;
    }
    // The last module has no following module line to finish it, so it is finished here.
    return FinishModule(out.back(), error);
}

bool ReadTimeline(const std::string& path, std::vector<TimelineModule>& out, std::string& error) {
    // Binary mode passes the bytes through unchanged, and the path becomes the name used in every
    // message.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseTimeline(text.str(), path, out, error);
}
