// score.txt's language: what each token becomes in the pattern, and mistakes caught with
// the place they were made.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "arrange.h"
#include "score.h"

namespace {

// Position in this list decides the number a cell carries, counted from 1: kick is 1, keys 2 and
// lead 3 in the cells expected below.
std::vector<XmInstrument> instruments(std::initializer_list<const char*> names) {
    std::vector<XmInstrument> list;
    for (const char* name : names) {
        list.emplace_back();
        list.back().name = name;
    }
    return list;
}

const char* const kHeader = R"(
title small
speed 3
bpm 140
orders 0 0
channel drums drums
channel pad chords keys
channel tune notes lead
kit k kick C4
kit h kick G5 @20
)";

// Parsing and arranging run in one call, so a mistake reported by either step reaches the caller
// as the same kind of failure.
XmModule arrange(const std::string& body) {
    return arrange_score(parse_score(kHeader + body), instruments({"kick", "keys", "lead"}));
}

TEST(Score, TokensBecomeCells) {
    const XmModule m = arrange(R"(
phrase beat k h@30 . k    # a kit word, with its level overridden
phrase chord A3:m . = .   # a held chord arpeggiates until the key-off
phrase line C#5!484 ~ Bb4@12 =
pattern 0
  drums beat
  pad   chord
  tune  line
)");
    EXPECT_EQ(m.name, "small");
    EXPECT_EQ(m.speed, 3);
    EXPECT_EQ(m.bpm, 140);
    EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(m.order_table_size, 2u);
    ASSERT_EQ(m.patterns.size(), 1u);
    // Four tokens in each phrase make four rows. This must hold before the cells are indexed
    // below.
    ASSERT_EQ(m.patterns[0].rows, 4);

    struct Expected {
        int row, channel;
        XmCell cell;
    };
    // Fields left out are zero, so each entry also checks that nothing extra was written. The @30
    // replaces the 20 that the kit gives h. A3:m becomes parameter 0x37, 3 and 7 semitones above
    // the root, and the dot after it repeats that without a new note. The !484 splits into effect
    // 4 and parameter 0x84, which the tilde repeats on the next row.
    const Expected expected[] = {
        {0, 0, {.note = xm_note(4, 0), .instrument = 1}},
        {1, 0, {.note = xm_note(5, 7), .instrument = 1, .volume = xm_set_volume(30)}},
        {2, 0, {}},
        {0, 1, {.note = xm_note(3, 9), .instrument = 2, .param = 0x37}},
        {1, 1, {.param = 0x37}},
        {2, 1, {.note = kXmKeyOff}},
        {3, 1, {}},
        {0, 2, {.note = xm_note(5, 1), .instrument = 3, .effect = 4, .param = 0x84}},
        {1, 2, {.effect = 4, .param = 0x84}},
        {2, 2, {.note = xm_note(4, 10), .instrument = 3, .volume = xm_set_volume(12)}},
        {3, 2, {.note = kXmKeyOff}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE("row " + std::to_string(e.row) + ", channel " + std::to_string(e.channel));
        // Cells lie row by row with three channels to a row, so row 2, channel 1 is cell 7.
        const XmCell& c = m.patterns[0].cells[e.row * 3 + e.channel];
        EXPECT_EQ(c.note, e.cell.note);
        EXPECT_EQ(c.instrument, e.cell.instrument);
        EXPECT_EQ(c.volume, e.cell.volume);
        EXPECT_EQ(c.effect, e.cell.effect);
        EXPECT_EQ(c.param, e.cell.param);
    }
}

struct Mistake {
    const char* name;
    const char* body;
    const char* reported;  // part of the error message
};

// Apart from unknown_statement, each body has a pattern that uses its phrase, since some mistakes
// show only once the two are joined. For example, phrase a has two rows and b has one, which is
// wrong only when one pattern plays both.
const Mistake kMistakes[] = {
    {"unknown_statement", "tempo 3\n", "line 11"},
    {"unknown_kit_word", "phrase p x\npattern 0\n drums p\n", "no kit word 'x'"},
    {"bad_pitch", "phrase p H4\npattern 0\n tune p\n", "'H4' is not a pitch"},
    {"bad_chord", "phrase p A3:aug\npattern 0\n pad p\n", "no chord quality 'aug'"},
    {"loud_volume", "phrase p C4@65\npattern 0\n tune p\n", "@0 to @64"},
    {"tilde_without_effect", "phrase p C4 ~\npattern 0\n tune p\n", "'~'"},
    {"uneven_channels", "phrase a k .\nphrase b C4\npattern 0\n drums a\n tune b\n",
     "has 1 rows, not 2"},
    {"missing_phrase", "pattern 0\n tune nothing\n", "no phrase named nothing"},
    {"order_without_pattern", "phrase p C4\npattern 1\n tune p\n", "order 0 names no pattern"},
};

class ScoreMistake : public testing::TestWithParam<Mistake> {};

TEST_P(ScoreMistake, IsReportedWhereItIs) {
    try {
        arrange(GetParam().body);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        // FAIL above returns from the test, so only a thrown error gets here. An exception of
        // another type is not caught and fails the test too.
        EXPECT_NE(std::string(e.what()).find(GetParam().reported), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Music, ScoreMistake, testing::ValuesIn(kMistakes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
