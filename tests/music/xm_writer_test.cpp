// xm_writer's bytes read back by libxmp: what was described is what a player gets.

#include <gtest/gtest.h>
#include <xmp.h>

#include <stdexcept>
#include <vector>

#include "xm_writer.h"

namespace {

// Each test builds a small module in memory, has write_xm turn it into bytes, and compares what
// libxmp loads from them with the values that were set. Loaded makes that round trip in its
// constructor and holds the context that mod() and event() read from, so a test asserts ok()
// before using either. The tests all start from one_pattern, which is writable as it stands, and
// change only what they are about. The refusal cases at the end stop at write_xm, which must throw
// once the module is spoiled.
class Loaded {
public:
    explicit Loaded(const XmModule& module) : bytes_(write_xm(module)) {
        ok_ = xmp_load_module_from_memory(context_, bytes_.data(),
                                          static_cast<long>(bytes_.size())) == 0;
        // Without a successful load info_.mod stays null, and mod() would dereference it.
        if (ok_) xmp_get_module_info(context_, &info_);
    }
    ~Loaded() { xmp_free_context(context_); }
    bool ok() const { return ok_; }
    const xmp_module& mod() const { return *info_.mod; }
    // libxmp keeps a pattern as a list of track numbers, one per channel, so the event is reached
    // through the track table.
    const xmp_event& event(int pattern, int channel, int row) const {
        const xmp_module& m = mod();
        return m.xxt[m.xxp[pattern]->index[channel]]->event[row];
    }

private:
    // Declared before context_ so that write_xm runs first: if it throws, no context has been
    // created that the skipped destructor would have had to free.
    std::vector<std::uint8_t> bytes_;
    xmp_context context_ = xmp_create_context();
    xmp_module_info info_{};
    bool ok_ = false;
};

XmInstrument plain_instrument() {
    XmInstrument ins;
    ins.sample.data = {0, 64, 127, 64, 0, -64, -128, -64};
    return ins;
}

// The refusal cases lean on these sizes: four order slots, one pattern, one instrument and its
// eight sample values.
XmModule one_pattern(int rows, int channels) {
    XmModule m;
    m.channels = channels;
    m.orders = {0};
    m.order_table_size = 4;
    m.patterns.push_back(xm_empty_pattern(rows, channels));
    m.instruments.push_back(plain_instrument());
    return m;
}

// Row r sets exactly the fields named by the bits of r, so the 32 rows are every way a
// cell can be packed; the second channel stays empty and must stay so.
TEST(XmWriter, EveryCombinationOfCellFieldsSurvivesPacking) {
    XmModule m = one_pattern(33, 2);
    for (int r = 0; r < 32; ++r) {
        // Cells run row by row, so with two channels r * 2 is the first channel of row r. Row 5
        // (binary 101), for example, gets a note and a volume only.
        XmCell& c = m.patterns[0].cells[r * 2];
        if (r & 1) c.note = xm_note(4, 0);
        if (r & 2) c.instrument = 1;
        if (r & 4) c.volume = xm_set_volume(32);
        if (r & 8) c.effect = 0x4;
        if (r & 16) c.param = 0x23;
    }
    // Row 32 lies outside the 32 combinations, so the loop below can still demand an empty second
    // channel.
    m.patterns[0].cells[32 * 2 + 1].note = kXmKeyOff;
    const Loaded loaded(m);
    ASSERT_TRUE(loaded.ok());

    for (int r = 0; r < 32; ++r) {
        SCOPED_TRACE(r);
        const xmp_event& e = loaded.event(0, 0, r);
        // libxmp counts notes from an octave lower and volumes from 1.
        EXPECT_EQ(e.note, (r & 1) ? xm_note(4, 0) + 12 : 0);
        EXPECT_EQ(e.ins, (r & 2) ? 1 : 0);
        EXPECT_EQ(e.vol, (r & 4) ? 33 : 0);
        EXPECT_EQ(e.fxt, (r & 8) ? 0x4 : 0);
        EXPECT_EQ(e.fxp, (r & 16) ? 0x23 : 0);
        const xmp_event& other = loaded.event(0, 1, r);
        EXPECT_EQ(other.note | other.ins | other.vol | other.fxt | other.fxp, 0);
    }
    EXPECT_EQ(loaded.event(0, 1, 32).note, XMP_KEY_OFF);
}

TEST(XmWriter, HeaderFieldsAndOrdersReachThePlayer) {
    XmModule m = one_pattern(8, 3);
    // Exactly 20 characters, one fewer than the name refused below.
    m.name = "twenty characters!!!";
    m.patterns.push_back(xm_empty_pattern(5, 3));
    m.orders = {1, 0, 1};
    // The last valid position for three orders.
    m.restart = 2;
    m.speed = 3;
    m.bpm = 150;
    const Loaded loaded(m);
    ASSERT_TRUE(loaded.ok());
    const xmp_module& x = loaded.mod();
    EXPECT_STREQ(x.name, "twenty characters!!!");
    EXPECT_EQ(x.chn, 3);
    EXPECT_EQ(x.len, 3);
    EXPECT_EQ(x.xxo[0], 1);
    EXPECT_EQ(x.xxo[1], 0);
    EXPECT_EQ(x.xxo[2], 1);
    EXPECT_EQ(x.rst, 2);
    EXPECT_EQ(x.spd, 3);
    EXPECT_EQ(x.bpm, 150);
    EXPECT_EQ(x.xxp[0]->rows, 8);
    EXPECT_EQ(x.xxp[1]->rows, 5);
}

// Deltas that wrap both ways (127 to -128 and back) are where a delta encoder goes wrong.
TEST(XmWriter, SampleLoopAndEnvelopeSurvive) {
    XmModule m = one_pattern(1, 1);
    XmInstrument& ins = m.instruments[0];
    ins.name = "probe";
    // From 127 to -128 is -255, which is 1 in a byte; the way back is 255, which is -1.
    ins.sample.data = {0, 127, -128, 127, -128, 5, -5, 100, -100, 0, 1, 2};
    ins.sample.loop = XmLoop::forward;
    ins.sample.loop_start = 4;
    // 4 + 8 = 12, so the loop ends exactly at the sample's end.
    ins.sample.loop_length = 8;
    ins.sample.volume = 40;
    ins.sample.finetune = -16;
    ins.sample.panning = 200;
    ins.sample.relative_note = -12;
    ins.volume_envelope = {.points = {{0, 10}, {5, 64}, {9, 30}, {20, 0}}, .sustain = 2};
    ins.fadeout = 0x321;
    const Loaded loaded(m);
    ASSERT_TRUE(loaded.ok());

    const xmp_sample& s = loaded.mod().xxs[0];
    ASSERT_EQ(s.len, 12);
    // libxmp hands out unsigned bytes; the cast turns 0x80 back into -128.
    for (int i = 0; i < s.len; ++i)
        EXPECT_EQ(static_cast<signed char>(s.data[i]), ins.sample.data[i]) << i;
    EXPECT_EQ(s.lps, 4);
    EXPECT_EQ(s.lpe, 12);
    EXPECT_TRUE(s.flg & XMP_SAMPLE_LOOP);
    EXPECT_FALSE(s.flg & (XMP_SAMPLE_LOOP_BIDIR | XMP_SAMPLE_16BIT));

    const xmp_instrument& x = loaded.mod().xxi[0];
    EXPECT_STREQ(x.name, "probe");
    EXPECT_EQ(x.sub[0].vol, 40);
    EXPECT_EQ(x.sub[0].fin, -16);
    EXPECT_EQ(x.sub[0].pan, 200);
    EXPECT_EQ(x.sub[0].xpo, -12);
    EXPECT_EQ(x.rls, 2 * 0x321);  // libxmp keeps fadeout at twice FT2's scale
    EXPECT_EQ(x.aei.flg, XMP_ENVELOPE_ON | XMP_ENVELOPE_SUS);
    EXPECT_EQ(x.aei.sus, 2);
    ASSERT_EQ(x.aei.npt, 4);
    for (int i = 0; i < 4; ++i) {
        // Ticks and values alternate in one flat array: point 1, {5, 64}, is at data[2] and
        // data[3].
        EXPECT_EQ(x.aei.data[2 * i], ins.volume_envelope.points[i].tick);
        EXPECT_EQ(x.aei.data[2 * i + 1], ins.volume_envelope.points[i].value);
    }
}

struct Unwritable {
    const char* name;
    void (*spoil)(XmModule&);
};

const Unwritable kUnwritable[] = {
    {"orders_beyond_table", [](XmModule& m) { m.orders.assign(5, 0); }},
    {"order_of_missing_pattern", [](XmModule& m) { m.orders = {1}; }},
    {"restart_past_orders", [](XmModule& m) { m.restart = 1; }},
    {"cells_not_rows_by_channels", [](XmModule& m) { m.patterns[0].cells.pop_back(); }},
    {"note_past_key_off", [](XmModule& m) { m.patterns[0].cells[0].note = kXmKeyOff + 1; }},
    {"missing_instrument", [](XmModule& m) { m.patterns[0].cells[0].instrument = 2; }},
    {"thirteen_envelope_points",
     [](XmModule& m) {
         // Ticks rise from 0 to 12, so it is the number of points that is refused, not their
         // order.
         for (int i = 0; i < 13; ++i) {
             m.instruments[0].volume_envelope.points.push_back({static_cast<std::uint16_t>(i), 0});
         }
     }},
    {"envelope_ticks_not_increasing",
     [](XmModule& m) {
         auto& points = m.instruments[0].volume_envelope.points;
         // Equal ticks are enough to be refused; they need not go backwards.
         points = {{0, 64}, {0, 32}};
     }},
    {"loop_outside_sample",
     [](XmModule& m) {
         m.instruments[0].sample.loop = XmLoop::forward;
         m.instruments[0].sample.loop_start = 4;
         // 4 + 5 = 9, one past the eight sample values.
         m.instruments[0].sample.loop_length = 5;
     }},
    {"name_too_long", [](XmModule& m) { m.name = std::string(21, 'x'); }},
};

class XmWriterRefuses : public testing::TestWithParam<Unwritable> {};

TEST_P(XmWriterRefuses, WhatTheFormatCannotHold) {
    XmModule m = one_pattern(4, 2);
    // Shows the module is accepted before it is spoiled, so the throw below comes from that one
    // change.
    EXPECT_NO_THROW(write_xm(m));
    GetParam().spoil(m);
    EXPECT_THROW(write_xm(m), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Music, XmWriterRefuses, testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
