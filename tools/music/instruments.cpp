#include "instruments.h"

#include "samples.h"

namespace {

// FT2 plays C-4 at 8363 Hz with relative note 0, so a sample made at 8363 · 2^k Hz is
// in tune at relative note 12k. The pitched loops are one cycle long: 32 points at
// 8363 Hz is 261 Hz, middle C, so note names in the score are concert pitch.
constexpr int kBaseRate = 8363;

XmInstrument one_shot(const char* name, SamplePoints points, std::int8_t relative_note) {
    XmInstrument ins;
    ins.name = name;
    ins.sample.name = name;
    ins.sample.data = std::move(points);
    ins.sample.relative_note = relative_note;
    return ins;
}

XmInstrument looped(const char* name, SamplePoints points, std::int8_t relative_note) {
    XmInstrument ins = one_shot(name, std::move(points), relative_note);
    ins.sample.loop = XmLoop::forward;
    ins.sample.loop_length = static_cast<std::uint32_t>(ins.sample.data.size());
    return ins;
}

}  // namespace

std::vector<XmInstrument> music_instruments() {
    // Sample volumes set the mix. Four channels at full scale would sum past the output's
    // range once the show doubles the player's level, so the loud parts (kick, bass) sit
    // in the middle of the stereo field, where each side gets only part of them, and the
    // arpeggio and the lead are kept apart to the two sides.
    XmInstrument kick = one_shot("kick", kick_drum(kBaseRate), 0);
    kick.sample.volume = 64;
    kick.volume_envelope = {.points = {{0, 64}, {8, 52}, {20, 0}}};

    // The snare and the hats are made at two and four times the base rate for their
    // top end, and sound in tune with C-4.
    XmInstrument snare = one_shot("snare", snare_drum(2 * kBaseRate), 12);
    snare.sample.volume = 52;
    snare.sample.panning = 144;
    snare.volume_envelope = {.points = {{0, 64}, {3, 44}, {12, 0}}};

    // One noise loop serves closed hats; its envelope dies within a row, so the
    // loop's repetition is never heard.
    XmInstrument hat = looped("hat", hat_noise(512), 24);
    hat.sample.volume = 24;
    hat.sample.panning = 112;
    hat.volume_envelope = {.points = {{0, 64}, {1, 28}, {3, 8}, {5, 0}}};

    // Pitched parts hold at their sustain point until the next note or a key-off, then
    // fade; the attack peak and drop give each note its pluck.
    XmInstrument bass = looped("bass", band_limited_saw(64, 14), 12);
    bass.sample.volume = 46;
    bass.volume_envelope = {.points = {{0, 64}, {3, 46}, {10, 38}}, .sustain = 2};
    bass.fadeout = 0x600;

    XmInstrument arp = looped("arp", pulse_wave(32, 8), 0);
    arp.sample.volume = 30;
    arp.sample.panning = 80;
    arp.volume_envelope = {.points = {{0, 64}, {4, 44}, {14, 30}, {40, 18}, {80, 10}}};
    arp.fadeout = 0x400;

    XmInstrument lead = looped("lead", square_wave(32), 0);
    lead.sample.volume = 24;
    lead.sample.panning = 176;
    lead.volume_envelope = {.points = {{0, 48}, {2, 64}, {6, 50}, {24, 44}}, .sustain = 3};
    lead.fadeout = 0x300;

    return {kick, snare, hat, bass, arp, lead};
}
