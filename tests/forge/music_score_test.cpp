// Score format: degrees, the arrangement of phrases into cells, and malformed scores.
#include "tools/forge/music_score.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A parse error becomes a non-fatal failure, and the partly filled Score is returned anyway.
Score ParseOrDie(const std::string& text) {
    Score s;
    std::string error;
    EXPECT_TRUE(ParseScore(text, "s", s, error)) << error;
    return s;
}

// Instruments are numbered from 1 in order, so k is 1, p is 2 and q is 3. q copies p and changes
// only the pan.
const char* kHeader =
    "key A minor allow G#\n"
    "instrument k kick vol=50\n"
    "instrument p tone vol=40\n"
    "instrument q like p pan=200\n";

TEST(MusicScore, TransposesByScaleDegrees) {
    Score s = ParseOrDie(std::string(kHeader) + "channel a\nphrase x 1\n.\nend\nsection s 1\na x\nend\n");
    auto n = ParseNoteName;
    // Degrees step along A minor plus the allowed G#. For example, C-5 down 9 goes to B-4, then
    // A-4, and so on down to C-4 at 7 steps, B-3 at 8 and A-3 at 9.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"A-4", -2, "F-4"}, {"E-5", 2, "G-5"},  {"C-5", -1, "B-4"}, {"A-4", 7, "A-5"},
        {"A-4", -7, "A-3"}, {"B-4", 1, "C-5"},  {"G-4", 1, "A-4"},  {"G#4", 1, "A#4"},
        {"E-4", 0, "E-4"},  {"C-5", -9, "A-3"}, {"D-3", 3, "G-3"},
    };
    for (auto [from, degrees, to] : cases)
        EXPECT_EQ(TransposeDegrees(s, n(from), degrees), n(to)) << from << " ~" << degrees;
}

TEST(MusicScore, ArrangesPhrasesSectionsGroupsAndEchoes) {
    std::string text = std::string(kHeader) +
        "channel kick\n"
        "channel v1\n"
        "channel v2\n"
        "channel lead\n"
        "channel echo echo=lead delay=2 vol=50 inst=q\n"
        "group both v1 v2\n"
        "phrase beat 4 inst=k\n x . X o\nend\n"
        "phrase chord 4 inst=p\n 1> A-4 . . ^\n 2> C-5@q .*3\nend\n"
        "phrase line 4 inst=p vol=32\n A-4 C-5v64!A0F .v10 E-5\nend\n"
        "section one 8\n"
        "  kick beat fade=100:50\n"
        "  both chord chord~-2\n"
        "  lead line+12 _2\n"
        "end\n"
        "section two 1b\n"
        "  kick beat\n"
        "end\n";
    Score s = ParseOrDie(text);
    ScoreGrid g;
    std::string error;
    ASSERT_TRUE(ArrangeScore(s, g, error)) << error;
    // 24 rows: section one has 8, so section two's length "1b" comes to 16.
    ASSERT_EQ(g.rows, 24);
    ASSERT_EQ(g.channels, 5);
    ASSERT_EQ(g.sectionStarts.size(), 2u);
    EXPECT_EQ(g.sectionStarts[1], std::make_pair(8, std::string("two")));

    // Drums: x keeps the instrument's volume (written only when a fade scales it), X is 64,
    // o half the instrument's.
    EXPECT_EQ(g.At(0, 0).note, ParseNoteName("C-4"));
    EXPECT_EQ(g.At(0, 0).instrument, 1);
    EXPECT_EQ(g.At(0, 0).volume, 0);
    // The fade runs linearly from 100 % at row 0 to 50 % at row 7, i.e. 100 - 50·r/7: row 2 gives
    // 85.7, rounded to 86, and row 3 gives 79. Row 2 holds X (64) and row 3 holds o (25, half of
    // vol=50). 0x10 is the volume column's set-volume base.
    EXPECT_EQ(g.At(2, 0).volume, 0x10 + (64 * 86 + 50) / 100);   // fade at row 2 of 8: 86 %
    EXPECT_EQ(g.At(3, 0).volume, 0x10 + (25 * 79 + 50) / 100);
    EXPECT_EQ(g.At(7, 0).volume, 0x10 + (25 * 50 + 50) / 100);
    EXPECT_EQ(g.At(8, 0).volume, 0);                             // section two: no fade
    // The 4-row beat repeats across section two's 16 rows, so row 12 starts it again.
    EXPECT_EQ(g.At(8 + 4, 0).note, ParseNoteName("C-4"));

    // The group: voice 1 on v1, voice 2 on v2 with its own instrument; repeated with ~-2.
    EXPECT_EQ(g.At(0, 1).note, ParseNoteName("A-4"));
    EXPECT_EQ(g.At(0, 1).instrument, 2);
    EXPECT_EQ(g.At(0, 1).volume, 0);
    EXPECT_EQ(g.At(3, 1).note, kXmKeyOff);
    // Voice 2's "@q" switches to instrument q (3); ".*3" fills the next three rows with nothing.
    EXPECT_EQ(g.At(0, 2).note, ParseNoteName("C-5"));
    EXPECT_EQ(g.At(0, 2).instrument, 3);
    // The chord repeated with ~-2 moves each voice down two degrees: A-4 to F-4 and C-5 to A-4.
    EXPECT_EQ(g.At(4, 1).note, ParseNoteName("F-4"));
    EXPECT_EQ(g.At(4, 2).note, ParseNoteName("A-4"));
    // Section two leaves v2 out while its note sounds: it is keyed off; v1 ended itself.
    EXPECT_EQ(g.At(8, 2).note, kXmKeyOff);
    EXPECT_EQ(g.At(8, 1).note, 0);

    // The lead: an octave up, volumes and effects, then the rest, repeated.
    EXPECT_EQ(g.At(0, 3).note, ParseNoteName("A-5"));
    EXPECT_EQ(g.At(0, 3).volume, 0x10 + 32);
    EXPECT_EQ(g.At(1, 3).volume, 0x10 + 64);
    EXPECT_EQ(g.At(1, 3).effect, 0x0A);
    EXPECT_EQ(g.At(1, 3).param, 0x0F);
    // ".v10" changes only the volume on row 2; "_2" then rests two rows, so the phrase starts
    // again at row 6.
    EXPECT_EQ(g.At(2, 3).note, 0);
    EXPECT_EQ(g.At(2, 3).volume, 0x10 + 10);
    EXPECT_EQ(g.At(4, 3).note, 0);
    EXPECT_EQ(g.At(6, 3).note, ParseNoteName("A-5"));
    // The lead is not in section two, so its sounding note is keyed off at the section's first
    // row.
    EXPECT_EQ(g.At(8, 3).note, kXmKeyOff);
    // The echo: two rows later, half as loud, on instrument q, effects kept.
    EXPECT_EQ(g.At(2, 4).note, ParseNoteName("A-5"));
    EXPECT_EQ(g.At(2, 4).instrument, 3);
    // The echo scales each volume by 50 %: 32 becomes 16, 64 becomes 32 and 10 becomes 5.
    EXPECT_EQ(g.At(2, 4).volume, 0x10 + 16);
    EXPECT_EQ(g.At(3, 4).volume, 0x10 + 32);
    EXPECT_EQ(g.At(3, 4).effect, 0x0A);
    EXPECT_EQ(g.At(4, 4).volume, 0x10 + 5);
    // The key-off at row 8 also reaches the echo two rows later.
    EXPECT_EQ(g.At(10, 4).note, kXmKeyOff);
    EXPECT_EQ(g.At(0, 4).note, 0);
}

struct BadScore {
    const char* body;  // after kHeader and "channel a\nchannel b echo=a delay=1\n"
    int line;          // 0: an arrangement error without a line
    const char* why;
};

TEST(MusicScore, RejectsMalformedScores) {
    const BadScore cases[] = {
        {"bogus\n", 7, "unknown keyword 'bogus'"},
        {"phrase x 4 inst=p\n A-4 .\nend\n", 9, "has 2 rows, not 4"},
        {"phrase x 2 inst=nope\n", 7, "unknown instrument nope"},
        {"phrase x 2\n A-4 .\nend\n", 8, "needs inst="},
        {"phrase x 2 inst=p\n A-4!B00 .\nend\n", 8, "position jumps"},
        {"phrase x 2 inst=p\n A-4!F06 .\nend\n", 8, "speed and tempo"},
        {"phrase x 2 inst=p\n A-4!E62 .\nend\n", 8, "pattern loops"},
        {"phrase x 2 inst=p\n A-4!EE2 .\nend\n", 8, "pattern loops and pattern delays"},
        {"phrase x 2 inst=p\n A-4!EF1 .\nend\n", 8, "sync commands come from the timeline"},
        {"phrase x 2 inst=p\n A-4!SFE .\nend\n", 8, "sync commands"},
        {"phrase x 2 inst=p\n A-4!W01 .\nend\n", 8, "sync commands"},
        {"phrase x 2 inst=p\n A-4!A .\nend\n", 8, "an effect is !EPP"},
        {"phrase x 2 inst=p\n A-4v65 .\nend\n", 8, "volume must be"},
        {"phrase x 2 inst=p\n Q-4 .\nend\n", 8, "does not start with a note"},
        {"phrase x 2 inst=p\n A-4@zz .\nend\n", 8, "unknown instrument zz"},
        {"phrase x 2 inst=p\n A-4 .\n", 0, "missing 'end'"},
        {"section s 2\n b x\nend\n", 8, "is an echo"},
        {"section s 2\n a nope\nend\n", 8, "unknown phrase nope"},
        {"section s 2\n c _2\nend\n", 8, "unknown channel or group c"},
        {"phrase x 2 inst=p\n 1> A-4 .\n 2> A-4 .\nend\nsection s 2\n a x\nend\n", 12, "has 2 voices for 1 channels"},
        {"section s 2\n a _2\n a _2\nend\n", 9, "used twice in this section"},
        {"section s 2x\n", 7, "section length"},
        {"section s 2\n a _2 fade=10\nend\n", 8, "fade is"},
        {"instrument p tone\n", 7, "defined twice"},
        {"instrument z tone env=0:10,0:20\n", 7, "env ticks must start at 0 and rise"},
        {"instrument z tone env=0:10 sus=3\n", 7, "sus names a point"},
        {"channel c echo=zz delay=2\n", 7, "echo needs a played channel"},
        {"channel c echo=a\n", 7, "an echo needs delay"},
        {"phrase x 2 inst=p\n A#4 .\nend\nsection s 2\n a x\nend\n", 0, "out of the key"},
        {"phrase x 2 inst=p\n B-7 .\nend\nsection s 2\n a x+1\nend\n", 0, "leaves the note range"},
        {"phrase x 2 inst=p\n A-4 .\nend\nsection s 2\n a x+97\nend\n", 11, "transpose"},
    };
    for (const BadScore& c : cases) {
        std::string text = std::string(kHeader) + "channel a\nchannel b echo=a delay=1\n" + c.body;
        // Bodies without a section get a one-row closing section, so the expected error comes from
        // the body and not from a score with no sections. The missing-'end' case is left alone so
        // the unterminated phrase stays at the end.
        if (std::string(c.body).find("section") == std::string::npos &&
            std::string(c.why).find("missing") == std::string::npos)
            text += "section last 1\n a _1\nend\n";
        Score s;
        ScoreGrid g;
        std::string error;
        bool ok = ParseScore(text, "s", s, error) && ArrangeScore(s, g, error);
        EXPECT_FALSE(ok) << c.body;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.body << " -> " << error;
        // A line of 0 marks an error found while arranging, which carries no line prefix.
        if (c.line) {
            EXPECT_EQ(error.rfind("s:" + std::to_string(c.line) + ":", 0), 0u) << error;
        }
    }
}

// Damaged copies of a real score either parse and arrange or fail with a message; nothing
// reads outside its input (run under the sanitizers in CI).
TEST(MusicScore, DamagedScoresFailCleanly) {
    std::ifstream file(RU99_SOURCE_DIR "/data/music/kx2.txt");
    std::stringstream in;
    in << file.rdbuf();
    const std::string original = in.str();
    ASSERT_GT(original.size(), 1000u);
    const std::string alphabet = " .^xXo-#0123456789ABCDEFG|>!@*_~+v=:,\n";
    uint32_t state = 12345;
    // Linear congruential generator with a fixed seed, so every run makes the same damage. The low
    // 8 bits are dropped before taking the modulus.
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    int parsed = 0, failed = 0;
    for (int round = 0; round < 200; ++round) {
        std::string text = original;
        // Three random edits per round: replace one character, erase 1 to 8 characters, or insert
        // one character. The text stays well above zero length, since the original exceeds 1000
        // characters and a round removes at most 24.
        for (int edit = 0; edit < 3; ++edit) {
            size_t at = next(static_cast<uint32_t>(text.size()));
            switch (next(3)) {
                case 0: text[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
                case 1: text.erase(at, 1 + next(8)); break;
                default: text.insert(at, 1, alphabet[next(static_cast<uint32_t>(alphabet.size()))]); break;
            }
        }
        Score s;
        ScoreGrid g;
        std::string error;
        if (ParseScore(text, "s", s, error) && ArrangeScore(s, g, error)) {
            ++parsed;
            // A score that survives must still fill a grid with exactly rows × channels cells.
            EXPECT_EQ(g.cells.size(), static_cast<size_t>(g.rows) * g.channels);
        } else {
            ++failed;
            EXPECT_FALSE(error.empty());
        }
    }
    // Most single edits hit a note, a name or a count and are caught.
    EXPECT_GT(failed, 50);
    EXPECT_GT(parsed, 0);
}

}  // namespace
