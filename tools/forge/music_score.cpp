// Score parser and arranger: text phrases and sections into a grid of XM cells.
#include "tools/forge/music_score.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// A comment starts with '#' at the start of a word; inside a word it is a sharp (F#3).
std::string StripComment(const std::string& line) {
    // "C#4 x # note" keeps "C#4 x ": the first '#' sits inside a word, and the second starts a
    // comment.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
            return line.substr(0, i);
    return line;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(StripComment(line));
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Accepts only an optional sign and decimal digits, inside the inclusive range lo to hi. It
// rejects "", "+", "12a" and " 5". The 9-character limit keeps strtol far from overflow. On
// failure `v` is left untouched.
bool ParseInt(const std::string& s, int lo, int hi, int& v) {
    if (s.empty() || s.size() > 9) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    long x = std::strtol(s.c_str(), nullptr, 10);
    if (x < lo || x > hi) return false;
    v = static_cast<int>(x);
    return true;
}

bool IsName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Only sharp spellings are known, so "Db" gives −1. The index is the pitch class with C as 0.
int PitchClass(const std::string& s) {
    static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int i = 0; i < 12; ++i)
        if (s == kNames[i]) return i;
    return -1;
}

// Effects that would move the song position or change its speed (the timeline's rows and
// times must hold) or that carry sync values (those come from the timeline only).
bool ForbiddenEffect(int effect, int param, std::string& why) {
    // Jumps, breaks, speed changes and E6x/EEx loops or delays would move rows against the
    // timeline. EFx and the two sync effects would carry sync values that only the timeline may
    // place. On true, `why` holds the reason.
    if (effect == 0x0B || effect == 0x0D) why = "position jumps and pattern breaks are not allowed";
    else if (effect == 0x0F) why = "speed and tempo changes are not allowed (the timeline fixes them)";
    else if (effect == 0x0E && ((param >> 4) == 6 || (param >> 4) == 0xE))
        why = "pattern loops and pattern delays are not allowed";
    else if ((effect == 0x0E && (param >> 4) == 0xF) || effect == 0x1C || effect == 0x20)
        why = "sync commands come from the timeline, not the score";
    else return false;
    return true;
}

// A line-by-line state machine that writes straight into the Score. While a phrase or section is
// open, every line belongs to it until "end". Lookups search only what has been parsed so far, so
// every name must be defined before it is used.
class Parser {
public:
    Parser(const std::string& name, Score& score, std::string& error)
        : name_(name), score_(score), error_(error) {}

    bool Run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++line_;
            std::vector<std::string> w = Words(raw);
            if (w.empty()) continue;
            bool ok = true;
            // Keywords are recognized only outside blocks. Inside a phrase or section, a keyword
            // is read as that block's content.
            if (phrase_) ok = PhraseLine(w);
            else if (section_) ok = SectionLine(w);
            else if (w[0] == "title") ok = Title(raw);
            else if (w[0] == "key") ok = Key(w);
            else if (w[0] == "instrument") ok = Instrument(w);
            else if (w[0] == "channel") ok = Channel(w);
            else if (w[0] == "group") ok = Group(w);
            else if (w[0] == "phrase") ok = PhraseStart(w);
            else if (w[0] == "section") ok = SectionStart(w);
            else ok = Fail("unknown keyword '" + w[0] + "'");
            if (!ok) return false;
        }
        // An open block at the end of the text, a score with no channels and a score with no
        // sections are all errors.
        if (phrase_ || section_) return Fail("missing 'end'");
        if (score_.channels.empty()) return Fail("no channels");
        if (score_.sections.empty()) return Fail("no sections");
        return true;
    }

private:
    // Messages read "NAME:LINE: reason". The number comes from line_, which counts every line,
    // blank lines included.
    bool Fail(const std::string& why) {
        error_ = name_ + ":" + std::to_string(line_) + ": " + why;
        return false;
    }

    // Returns the 1-based XM instrument number, with 0 for an unknown name. The result works both
    // as a truth test and as a cell value.
    int FindInstrument(const std::string& n) const {
        for (size_t i = 0; i < score_.instruments.size(); ++i)
            if (score_.instruments[i].name == n) return static_cast<int>(i) + 1;
        return 0;
    }
    int FindChannel(const std::string& n) const {
        for (size_t i = 0; i < score_.channels.size(); ++i)
            if (score_.channels[i].name == n) return static_cast<int>(i);
        return -1;
    }
    int FindPhrase(const std::string& n) const {
        for (size_t i = 0; i < score_.phrases.size(); ++i)
            if (score_.phrases[i].name == n) return static_cast<int>(i);
        return -1;
    }
    // Channels and groups share one set of names, so a section line's first word is never
    // ambiguous.
    bool NameTaken(const std::string& n) const {
        if (FindChannel(n) >= 0) return true;
        for (const auto& g : score_.groups)
            if (g.first == n) return true;
        return false;
    }

    // Reads the raw line so inner spaces survive, and strips surrounding blanks and quotes: `title
    // "Night Run"` gives Night Run. Titles longer than 20 characters fail, and an empty remainder
    // gives an empty title.
    bool Title(const std::string& raw) {
        std::string t = StripComment(raw.substr(raw.find("title") + 5));
        size_t a = t.find_first_not_of(" \t\""), b = t.find_last_not_of(" \t\"\r");
        score_.title = a == std::string::npos ? "" : t.substr(a, b - a + 1);
        if (score_.title.size() > 20) return Fail("title is longer than 20 characters");
        return true;
    }

    // The scale is a list of semitone steps above the tonic. The `allow` notes are stored as
    // absolute pitch classes, which the key check in ArrangeScore compares without the tonic.
    // Example: "key A minor allow G#".
    bool Key(const std::vector<std::string>& w) {
        static const std::map<std::string, std::vector<int>> kScales = {
            {"major", {0, 2, 4, 5, 7, 9, 11}},   {"minor", {0, 2, 3, 5, 7, 8, 10}},
            {"dorian", {0, 2, 3, 5, 7, 9, 10}},  {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
            {"mixolydian", {0, 2, 4, 5, 7, 9, 10}}};
        if (w.size() < 3 || PitchClass(w[1]) < 0 || !kScales.count(w[2]))
            return Fail("expected: key TONIC major|minor|dorian|phrygian|mixolydian [allow NOTE...]");
        score_.tonic = PitchClass(w[1]);
        score_.scale = kScales.at(w[2]);
        if (w.size() > 3) {
            if (w[3] != "allow" || w.size() == 4) return Fail("expected 'allow' and note names after the scale");
            for (size_t i = 4; i < w.size(); ++i) {
                int pc = PitchClass(w[i]);
                if (pc < 0) return Fail("'" + w[i] + "' is not a note name such as G#");
                score_.allowed.push_back(pc);
            }
        }
        return true;
    }

    // Reads "0:64,10:32,40:0" style input. Ticks start at 0 and rise strictly, values run from 0
    // to 64, and there must be 1 to 12 points. An empty piece such as a trailing comma fails.
    bool Envelope(const std::string& value, XmEnvelope& env) {
        env.points.clear();
        std::istringstream in(value);
        std::string point;
        while (std::getline(in, point, ',')) {
            size_t colon = point.find(':');
            int t = 0, v = 0;
            if (colon == std::string::npos || !ParseInt(point.substr(0, colon), 0, 65535, t) ||
                !ParseInt(point.substr(colon + 1), 0, 64, v))
                return Fail("env points are TICK:VALUE with value 0..64");
            if ((env.points.empty() && t != 0) || (!env.points.empty() && t <= env.points.back().first))
                return Fail("env ticks must start at 0 and rise");
            env.points.push_back({t, v});
        }
        if (env.points.empty() || env.points.size() > 12) return Fail("env needs 1..12 points");
        return true;
    }

    // `like OTHER` copies the whole earlier instrument (kind, synth keys, envelope, volumes), and
    // the keys that follow override it. Only name and line are always new. Keys the parser does
    // not know go into `synth` for SynthesizeSample to check.
    bool Instrument(const std::vector<std::string>& w) {
        if (w.size() < 3 || !IsName(w[1])) return Fail("expected: instrument NAME KIND [like OTHER] key=value...");
        if (FindInstrument(w[1])) return Fail("instrument " + w[1] + " is defined twice");
        if (score_.instruments.size() >= 128) return Fail("more than 128 instruments");
        ScoreInstrument ins;
        size_t i = 2;
        if (w[2] == "like") {
            int other = w.size() > 3 ? FindInstrument(w[3]) : 0;
            if (!other) return Fail("'like' needs an instrument defined above");
            ins = score_.instruments[other - 1];
            i = 4;
        } else {
            ins.kind = w[2];
            i = 3;
        }
        ins.name = w[1];
        ins.line = line_;
        // sus is applied only after every key has been read, so it may come before env. It is then
        // checked against the final envelope: with a 3-point envelope, sus=3 fails.
        int sustain = ins.envelope.sustain;
        bool sustainGiven = false;
        for (; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) return Fail("'" + w[i] + "' is not key=value");
            std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
            if (key == "vol") {
                if (!ParseInt(value, 0, 64, ins.volume)) return Fail("vol must be 0..64");
            } else if (key == "pan") {
                if (!ParseInt(value, 0, 255, ins.panning)) return Fail("pan must be 0..255");
            } else if (key == "fade") {
                if (!ParseInt(value, 0, 4095, ins.fadeout)) return Fail("fade must be 0..4095");
            } else if (key == "env") {
                if (!Envelope(value, ins.envelope)) return false;
            } else if (key == "sus") {
                if (!ParseInt(value, 0, 11, sustain)) return Fail("sus must be a point index 0..11");
                sustainGiven = true;
            } else if (key == "vib") {
                std::istringstream in(value);
                std::string part;
                static const int kMax[4] = {3, 255, 15, 63};
                for (int k = 0; k < 4; ++k)
                    if (!std::getline(in, part, ':') || !ParseInt(part, 0, kMax[k], ins.vibrato[k]))
                        return Fail("vib is TYPE:SWEEP:DEPTH:RATE (0..3, 0..255, 0..15, 0..63)");
            } else {
                ins.synth[key] = value;
            }
        }
        if (sustainGiven) ins.envelope.sustain = sustain;
        if (ins.envelope.sustain >= static_cast<int>(ins.envelope.points.size()))
            return Fail("sus names a point the envelope does not have");
        score_.instruments.push_back(std::move(ins));
        return true;
    }

    // An echo's source must be an earlier channel that is not itself an echo, so echoes never form
    // chains.
    bool Channel(const std::vector<std::string>& w) {
        if (w.size() < 2 || !IsName(w[1])) return Fail("expected: channel NAME [echo=SRC delay=ROWS vol=PERCENT [inst=NAME]]");
        if (NameTaken(w[1])) return Fail("channel or group " + w[1] + " is defined twice");
        if (score_.channels.size() >= 32) return Fail("more than 32 channels");
        ScoreChannel ch;
        ch.name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            // A word without '=' gives an empty value. That fails the value checks below, or the
            // key is reported as unknown.
            std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            if (key == "echo") {
                ch.echoOf = FindChannel(value);
                if (ch.echoOf < 0 || score_.channels[ch.echoOf].echoOf >= 0)
                    return Fail("echo needs a played channel defined above");
            } else if (key == "delay") {
                if (!ParseInt(value, 1, 64, ch.delay)) return Fail("delay must be 1..64 rows");
            } else if (key == "vol") {
                if (!ParseInt(value, 0, 100, ch.percent)) return Fail("vol must be 0..100 percent");
            } else if (key == "inst") {
                ch.echoInstrument = FindInstrument(value);
                if (!ch.echoInstrument) return Fail("unknown instrument " + value);
            } else {
                return Fail("unknown channel option '" + w[i] + "'");
            }
        }
        // An echo must have a delay. A played channel cannot take delay, inst or a volume other
        // than 100.
        if (ch.echoOf >= 0 && ch.delay == 0) return Fail("an echo needs delay=ROWS");
        if (ch.echoOf < 0 && (ch.delay || ch.echoInstrument || ch.percent != 100))
            return Fail("delay, vol and inst belong to echo channels");
        score_.channels.push_back(ch);
        return true;
    }

    // Groups may hold only played channels, since echoes get their cells from their source.
    bool Group(const std::vector<std::string>& w) {
        if (w.size() < 3 || !IsName(w[1])) return Fail("expected: group NAME CHANNEL...");
        if (NameTaken(w[1])) return Fail("channel or group " + w[1] + " is defined twice");
        std::vector<int> chans;
        for (size_t i = 2; i < w.size(); ++i) {
            int c = FindChannel(w[i]);
            if (c < 0 || score_.channels[c].echoOf >= 0) return Fail("group member " + w[i] + " is not a played channel");
            chans.push_back(c);
        }
        score_.groups.push_back({w[1], chans});
        return true;
    }

    // Resets the phrase defaults: no instrument, no volume (−1 means the volume column stays
    // empty) and C-4, the note that x, X and o play.
    bool PhraseStart(const std::vector<std::string>& w) {
        if (w.size() < 3 || !IsName(w[1])) return Fail("expected: phrase NAME ROWS [inst=NAME] [vol=N] [note=C-4]");
        if (FindPhrase(w[1]) >= 0) return Fail("phrase " + w[1] + " is defined twice");
        ScorePhrase ph;
        ph.name = w[1];
        ph.line = line_;
        if (!ParseInt(w[2], 1, 4096, ph.rows)) return Fail("phrase length must be 1..4096 rows");
        defInst_ = 0;
        defVol_ = -1;
        defNote_ = ParseNoteName("C-4");
        for (size_t i = 3; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            if (key == "inst") {
                defInst_ = FindInstrument(value);
                if (!defInst_) return Fail("unknown instrument " + value);
            } else if (key == "vol") {
                if (!ParseInt(value, 0, 64, defVol_)) return Fail("vol must be 0..64");
            } else if (key == "note") {
                defNote_ = ParseNoteName(value);
                if (!defNote_) return Fail("note must be a note such as C-4");
            } else {
                return Fail("unknown phrase option '" + w[i] + "'");
            }
        }
        // A phrase starts with a single voice, 1>. Voice lines such as "2>" add more.
        ph.voices.resize(1);
        voice_ = 0;
        score_.phrases.push_back(std::move(ph));
        phrase_ = true;
        return true;
    }

    // Reads one event word, NOTE|.|^|x|X|o, then any vN and !EPP, then @INST, then *K. "*K" is cut
    // off first, at the last '*', and "@INST" next. So "C-4v40!A02@bass*2" gives two identical
    // events.
    bool Token(const std::string& word, std::vector<ScoreEvent>& out) {
        std::string t = word;
        int repeat = 1;
        size_t star = t.rfind('*');
        if (star != std::string::npos) {
            if (!ParseInt(t.substr(star + 1), 1, 4096, repeat)) return Fail("'" + word + "': *K needs a count 1..4096");
            t = t.substr(0, star);
        }
        ScoreEvent e;
        size_t pos = 0;
        int instFromToken = 0;
        // A phrase vol= wins. Otherwise the token's or phrase's instrument volume applies, and 64
        // when neither gives an instrument.
        auto baseVolume = [&]() {
            int inst = instFromToken ? instFromToken : defInst_;
            if (defVol_ >= 0) return defVol_;
            return inst ? score_.instruments[inst - 1].volume : 64;
        };
        // Instrument first (it is written last), so x/X/o know their volume.
        size_t at = t.find('@');
        if (at != std::string::npos) {
            instFromToken = FindInstrument(t.substr(at + 1));
            if (!instFromToken) return Fail("'" + word + "': unknown instrument " + t.substr(at + 1));
            t = t.substr(0, at);
        }
        if (t.empty()) return Fail("'" + word + "' has no note part");
        char c = t[0];
        if (c == '.') pos = 1;
        else if (c == '^') { e.note = kXmKeyOff; pos = 1; }
        else if (c == 'x' || c == 'X' || c == 'o') {
            e.note = defNote_;
            int base = baseVolume();
            // X plays at 64. o plays at half the base volume: instrument volume 48 and no phrase
            // vol give 24. x plays at the phrase vol, or leaves the volume column empty.
            e.volume = c == 'X' ? 64 : c == 'o' ? base / 2 : (defVol_ >= 0 ? defVol_ : -1);
            pos = 1;
        } else {
            // A note name is exactly the first three characters, in the C-4 form. Shorter words
            // fail.
            e.note = t.size() >= 3 ? ParseNoteName(t.substr(0, 3)) : 0;
            if (!e.note) return Fail("'" + word + "' does not start with a note, '.', '^', 'x', 'X' or 'o'");
            if (defVol_ >= 0) e.volume = defVol_;
            pos = 3;
        }
        while (pos < t.size()) {
            if (t[pos] == 'v') {
                size_t end = pos + 1;
                while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
                // A 'v' followed by no digits gives an empty string, which ParseInt rejects.
                if (!ParseInt(t.substr(pos + 1, end - pos - 1), 0, 64, e.volume))
                    return Fail("'" + word + "': volume must be v0..v64");
                pos = end;
            } else if (t[pos] == '!') {
                if (pos + 4 > t.size()) return Fail("'" + word + "': an effect is !EPP (E = 0-9A-Z, PP hex)");
                char ec = t[pos + 1];
                // Digits give effects 0 to 9 and letters give 10 to 35: "!A02" is effect 10 with
                // parameter 2. The isxdigit check rejects a leading sign or space that strtol
                // would skip, and *end rejects the rest.
                int effect = ec >= '0' && ec <= '9' ? ec - '0' : ec >= 'A' && ec <= 'Z' ? ec - 'A' + 10 : -1;
                char* end = nullptr;
                std::string hex = t.substr(pos + 2, 2);
                long param = std::strtol(hex.c_str(), &end, 16);
                if (effect < 0 || effect > 35 || *end != 0 || !std::isxdigit(static_cast<unsigned char>(hex[0])))
                    return Fail("'" + word + "': an effect is !EPP (E = 0-9A-Z, PP hex)");
                std::string why;
                if (ForbiddenEffect(effect, static_cast<int>(param), why)) return Fail("'" + word + "': " + why);
                e.effect = effect;
                e.param = static_cast<int>(param);
                pos += 4;
            } else {
                return Fail("'" + word + "': unexpected '" + t.substr(pos) + "'");
            }
        }
        // Only real notes (1 to 96) need an instrument. Empty rows and key-offs may have none.
        if (e.note >= 1 && e.note <= 96) {
            e.instrument = instFromToken ? instFromToken : defInst_;
            if (!e.instrument) return Fail("'" + word + "': a note needs inst= on the phrase or @NAME");
        }
        for (int i = 0; i < repeat; ++i) out.push_back(e);
        return true;
    }

    // Events pile up in the current voice across lines, and '|' bar marks are skipped. At "end",
    // every voice must hold exactly the phrase's row count.
    bool PhraseLine(const std::vector<std::string>& w) {
        ScorePhrase& ph = score_.phrases.back();
        if (w[0] == "end") {
            if (w.size() != 1) return Fail("'end' stands alone");
            for (size_t v = 0; v < ph.voices.size(); ++v)
                if (static_cast<int>(ph.voices[v].size()) != ph.rows)
                    return Fail("phrase " + ph.name + " voice " + std::to_string(v + 1) + " has " +
                                std::to_string(ph.voices[v].size()) + " rows, not " + std::to_string(ph.rows));
            phrase_ = false;
            return true;
        }
        size_t i = 0;
        if (w[0].size() >= 2 && w[0].back() == '>') {
            int v = 0;
            // Voices grow to the number named. Writing 3> before 2> leaves voice 2 empty, and
            // "end" then rejects it.
            if (!ParseInt(w[0].substr(0, w[0].size() - 1), 1, 32, v)) return Fail("voice must be 1> .. 32>");
            if (static_cast<int>(ph.voices.size()) < v) ph.voices.resize(v);
            voice_ = v - 1;
            i = 1;
        }
        for (; i < w.size(); ++i) {
            if (w[i] == "|") continue;
            if (!Token(w[i], ph.voices[voice_])) return false;
        }
        return true;
    }

    // A bar is 16 rows: "4b" gives 64, "2b8" gives 40 and "100" gives 100. "0b0" fails the rows >
    // 0 test, and "b" fails on the empty bar count.
    bool ParseLength(const std::string& s, int& rows) {
        size_t b = s.find('b');
        int bars = 0, extra = 0;
        if (b == std::string::npos) return ParseInt(s, 1, 16384, rows);
        if (!ParseInt(s.substr(0, b), 0, 1024, bars)) return false;
        if (b + 1 < s.size() && !ParseInt(s.substr(b + 1), 0, 15, extra)) return false;
        rows = bars * 16 + extra;
        return rows > 0;
    }

    bool SectionStart(const std::vector<std::string>& w) {
        if (w.size() != 3 || !IsName(w[1])) return Fail("expected: section NAME LENGTH");
        ScoreSection s;
        s.name = w[1];
        s.line = line_;
        if (!ParseLength(w[2], s.rows)) return Fail("section length is ROWS, BARSb or BARSbROWS");
        score_.sections.push_back(s);
        section_ = true;
        return true;
    }

    // The first word names one played channel or a group. No channel may be named twice in one
    // section, whether directly or through a group.
    bool SectionLine(const std::vector<std::string>& w) {
        ScoreSection& s = score_.sections.back();
        if (w[0] == "end") {
            if (w.size() != 1) return Fail("'end' stands alone");
            section_ = false;
            return true;
        }
        ScoreLine l;
        l.line = line_;
        int c = FindChannel(w[0]);
        if (c >= 0) {
            if (score_.channels[c].echoOf >= 0) return Fail("channel " + w[0] + " is an echo; it plays what its source plays");
            l.channels.push_back(c);
        } else {
            for (const auto& g : score_.groups)
                if (g.first == w[0]) l.channels = g.second;
            if (l.channels.empty()) return Fail("unknown channel or group " + w[0]);
        }
        for (const ScoreLine& other : s.lines)
            for (int a : other.channels)
                if (std::find(l.channels.begin(), l.channels.end(), a) != l.channels.end())
                    return Fail("channel " + score_.channels[a].name + " is used twice in this section");
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string& t = w[i];
            // fade=FROM:TO, each 0 to 400, scales volumes in a straight line from the section's
            // first row to its last.
            if (t.rfind("fade=", 0) == 0) {
                size_t colon = t.find(':');
                if (colon == std::string::npos || !ParseInt(t.substr(5, colon - 5), 0, 400, l.fadeFrom) ||
                    !ParseInt(t.substr(colon + 1), 0, 400, l.fadeTo))
                    return Fail("fade is fade=FROM:TO in percent");
                continue;
            }
            ScoreItem item;
            int repeat = 1;
            std::string body = t;
            size_t star = body.find('*');
            if (star != std::string::npos) {
                if (!ParseInt(body.substr(star + 1), 1, 1024, repeat)) return Fail("'" + t + "': *K needs a count");
                body = body.substr(0, star);
            }
            // "_N" is a rest: N rows that write nothing.
            if (!body.empty() && body[0] == '_') {
                if (!ParseInt(body.substr(1), 1, 16384, item.rows)) return Fail("'" + t + "': a rest is _ROWS");
            } else {
                // "+N" and "-N" transpose by semitones, with the sign kept in the parsed number.
                // "~N" moves by scale degrees, for example "lead~-1".
                size_t mark = body.find_first_of("+-~");
                std::string pname = body.substr(0, mark);
                item.phrase = FindPhrase(pname);
                if (item.phrase < 0) return Fail("unknown phrase " + pname);
                const ScorePhrase& ph = score_.phrases[item.phrase];
                // Voices map onto the line's channels in order. Channels beyond the phrase's voice
                // count stay empty for that item.
                if (ph.voices.size() > l.channels.size())
                    return Fail("phrase " + pname + " has " + std::to_string(ph.voices.size()) +
                                " voices for " + std::to_string(l.channels.size()) + " channels");
                item.rows = ph.rows;
                if (mark != std::string::npos) {
                    int amount = 0;
                    std::string num = body.substr(mark + (body[mark] == '~' ? 1 : 0));
                    if (!ParseInt(num, -96, 96, amount)) return Fail("'" + t + "': transpose is +N, -N or ~N");
                    (body[mark] == '~' ? item.degrees : item.semitones) = amount;
                }
            }
            for (int k = 0; k < repeat; ++k) l.items.push_back(item);
        }
        if (l.items.empty()) return Fail("a section line needs at least one phrase or rest");
        s.lines.push_back(l);
        return true;
    }

    std::string name_;
    Score& score_;
    std::string& error_;
    int line_ = 0;
    bool phrase_ = false, section_ = false;
    int defInst_ = 0, defVol_ = -1, defNote_ = 0, voice_ = 0;
};

// Rounds halves up: 41 at 50 % gives (2050 + 50) / 100 = 21. The clamp matters because fades reach
// 400 %.
int Scaled(int volume, int percent) { return std::clamp((volume * percent + 50) / 100, 0, 64); }

}  // namespace

bool ParseScore(const std::string& text, const std::string& name, Score& out, std::string& error) {
    out = Score{};
    // A score without a key line uses the major scale.
    out.scale = {0, 2, 4, 5, 7, 9, 11};
    Parser parser(name, out, error);
    return parser.Run(text);
}

// Moves a note by scale steps and keeps its chromatic distance above the degree it sits on. With
// tonic C and a major scale, E-4 (53) moved ~2 becomes G-4 (56). A step below degree 0 wraps to
// the top degree one octave down. Non-notes and 0 degrees are returned unchanged.
int TransposeDegrees(const Score& score, int note, int degrees) {
    if (degrees == 0 || note < 1 || note > 96) return note;
    // C++ % can return a negative value when the note lies below the tonic's C, so the next line
    // folds it into 0 to 11.
    int rel = (note - 1 - score.tonic) % 12;  // XM note 1 is a C
    if (rel < 0) rel += 12;
    int octave = (note - 1 - score.tonic - rel) / 12;
    int degree = 0;
    for (int d = 0; d < 7; ++d)
        if (score.scale[d] <= rel) degree = d;
    int above = rel - score.scale[degree];
    int target = degree + degrees;
    // Floor division for negative targets: −1 gives octShift −1 and then degree 6.
    int octShift = target >= 0 ? target / 7 : -((-target + 6) / 7);
    target -= octShift * 7;
    return 1 + score.tonic + (octave + octShift) * 12 + score.scale[target] + above;
}

// Lays the sections end to end. Each section line cycles its items until the section ends, cutting
// off the last one: items of 16 and 8 rows fill 64 rows as 16, 8, 16, 8, 16. Then come the
// key-offs for channels that were left out, the echo channels, and the key check.
bool ArrangeScore(const Score& score, ScoreGrid& grid, std::string& error) {
    int channels = static_cast<int>(score.channels.size());
    int rows = 0;
    for (const ScoreSection& s : score.sections) rows += s.rows;
    grid = ScoreGrid{};
    grid.rows = rows;
    grid.channels = channels;
    grid.cells.assign(static_cast<size_t>(rows) * channels, XmCell{});

    // Survives across sections, so a note that is still ringing from an earlier section is known
    // at the next section's start.
    std::vector<bool> sounding(channels, false);  // the channel's last event was a note
    std::vector<bool> usedBefore(channels, false);
    int start = 0;
    for (const ScoreSection& s : score.sections) {
        grid.sectionStarts.push_back({start, s.name});
        std::vector<bool> used(channels, false);
        for (const ScoreLine& l : s.lines) {
            for (int c : l.channels) used[c] = true;
            int row = 0;
            // The parser ensures every line has at least one item, so the modulo never divides by
            // zero.
            for (size_t k = 0; row < s.rows; k = (k + 1) % l.items.size()) {
                const ScoreItem& item = l.items[k];
                for (int r = 0; r < item.rows && row < s.rows; ++r, ++row) {
                    if (item.phrase < 0) continue;
                    const ScorePhrase& ph = score.phrases[item.phrase];
                    // Integer interpolation: a fade from 100 to 0 over 64 rows gives 100 + (−3200
                    // / 63) = 50 at row 32.
                    int percent = l.fadeFrom + (l.fadeTo - l.fadeFrom) * row / std::max(1, s.rows - 1);
                    for (size_t v = 0; v < ph.voices.size(); ++v) {
                        // r restarts at 0 for each item, so the phrase plays from its own first
                        // row each time it comes round.
                        const ScoreEvent& e = ph.voices[v][r];
                        XmCell& cell = grid.At(start + row, l.channels[v]);
                        int note = e.note;
                        if (note >= 1 && note <= 96) {
                            // Degrees are applied before semitones, and the result must stay
                            // between 1 and 96.
                            note = TransposeDegrees(score, note, item.degrees) + item.semitones;
                            if (note < 1 || note > 96) {
                                error = "section " + s.name + ": phrase " + ph.name +
                                        " leaves the note range after transposing";
                                return false;
                            }
                        }
                        cell.note = static_cast<uint8_t>(note);
                        cell.instrument = static_cast<uint8_t>(e.instrument);
                        int volume = e.volume;
                        // While fading, a note with no volume of its own gets its instrument's
                        // volume spelled out, so that it can be scaled.
                        if (volume < 0 && e.instrument && percent != 100)
                            volume = score.instruments[e.instrument - 1].volume;
                        // In the XM volume column, 0x10 to 0x50 set the volume 0 to 64.
                        if (volume >= 0) cell.volume = static_cast<uint8_t>(0x10 + Scaled(volume, percent));
                        if (e.effect >= 0) {
                            cell.effect = static_cast<uint8_t>(e.effect);
                            cell.param = static_cast<uint8_t>(e.param);
                        }
                        // Only cells with a note change the state: a note sets it and a key-off
                        // clears it.
                        if (note) sounding[l.channels[v]] = note != kXmKeyOff;
                    }
                }
            }
        }
        // A channel this section leaves out stops sounding where the section starts.
        for (int c = 0; c < channels; ++c) {
            if (score.channels[c].echoOf >= 0) continue;
            // Only a channel that the previous section used, that is still ringing, and whose
            // first cell is empty gets the key-off. Channels left out for longer already got
            // theirs.
            if (!used[c] && usedBefore[c] && sounding[c] && grid.At(start, c).note == 0) {
                grid.At(start, c).note = kXmKeyOff;
                sounding[c] = false;
            }
            usedBefore[c] = used[c];
        }
        start += s.rows;
    }

    // Echo channels: their source's cells, later and softer.
    for (int c = 0; c < channels; ++c) {
        // This runs after the key-offs, so echoes copy those too. The first `delay` rows of an
        // echo stay empty, and the source's last `delay` rows are not echoed.
        const ScoreChannel& ch = score.channels[c];
        if (ch.echoOf < 0) continue;
        for (int row = 0; row + ch.delay < rows; ++row) {
            XmCell src = grid.At(row, ch.echoOf);
            XmCell& dst = grid.At(row + ch.delay, c);
            dst = src;
            if (src.instrument && ch.echoInstrument) dst.instrument = static_cast<uint8_t>(ch.echoInstrument);
            // Uses the source's volume column when it sets a volume, otherwise the instrument
            // volume. A source volume of 48 at 50 % gives 24, written as 0x28.
            int volume = src.volume >= 0x10 && src.volume <= 0x50 ? src.volume - 0x10
                         : src.instrument ? score.instruments[src.instrument - 1].volume : -1;
            if (volume >= 0 && (src.volume || src.note)) dst.volume = static_cast<uint8_t>(0x10 + Scaled(volume, ch.percent));
        }
    }

    // One key per module: every note of a pitched instrument is in the scale or allowed.
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < channels; ++c) {
            // This runs after the echoes, so echo cells are checked as well. Only instruments of
            // kind "tone" are held to the key.
            const XmCell& cell = grid.At(row, c);
            if (cell.note < 1 || cell.note > 96 || !cell.instrument) continue;
            if (score.instruments[cell.instrument - 1].kind != "tone") continue;
            // Since note 1 is a C, pc counts from C, and rel counts from the tonic. With tonic A
            // in minor, G gives rel 10 and is in key, while G# gives rel 11 and passes only if
            // allowed.
            int pc = (cell.note - 1) % 12;
            int rel = (pc - score.tonic + 12) % 12;
            bool inKey = std::find(score.scale.begin(), score.scale.end(), rel) != score.scale.end() ||
                         std::find(score.allowed.begin(), score.allowed.end(), pc) != score.allowed.end();
            if (!inKey) {
                std::string section;
                // The section reported is the last one that starts at or before the row.
                for (const auto& [at, name] : grid.sectionStarts)
                    if (at <= row) section = name;
                error = "row " + std::to_string(row) + " (section " + section + "), channel " +
                        score.channels[c].name + ": note out of the key";
                return false;
            }
        }
    return true;
}
