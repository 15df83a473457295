#pragma once
// A FastTracker 2 Extended Module (XM 1.04) described as plain records, and the one
// function that turns the description into the bytes of an .xm file.
//
// Everything is written as given; write_xm only refuses what cannot be represented in the
// format (std::invalid_argument), so a mistake in a generator shows up where it is made
// instead of as a module that a player reads differently.
//
// A minimal module: one channel, one pattern of one row, one instrument.
//
//     XmModule module;
//     module.channels = 1;
//     module.orders = {0};
//     module.patterns.push_back(xm_empty_pattern(1, 1));
//     module.patterns[0].cells[0] = {.note = xm_note(4, 0), .instrument = 1};
//     XmInstrument square;
//     square.sample.data = {127, 127, -128, -128};
//     square.sample.loop = XmLoop::forward;
//     square.sample.loop_length = 4;
//     square.sample.panning = 0;  // hard left
//     module.instruments.push_back(square);
//     std::vector<std::uint8_t> bytes = write_xm(module);

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pattern note values: 1 is C-0, 96 is B-7; 0 is no note.
constexpr std::uint8_t kXmNoNote = 0;
constexpr std::uint8_t kXmKeyOff = 97;

// The note value of a semitone (0 = C … 11 = B) in an octave (0–7).
constexpr std::uint8_t xm_note(int octave, int semitone) {
    return static_cast<std::uint8_t>(1 + 12 * octave + semitone);
}

// The volume column's "set volume" command for a level of 0–64.
constexpr std::uint8_t xm_set_volume(int level) { return static_cast<std::uint8_t>(0x10 + level); }

// One channel on one row. Zero in a field means "nothing there"; volume holds the raw
// volume-column byte (see xm_set_volume), effect and param the effect column (0 0 with a
// non-zero param is arpeggio).
struct XmCell {
    std::uint8_t note = kXmNoNote;
    std::uint8_t instrument = 0;  // 1-based; 0 keeps the channel's instrument
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

// rows × channels cells, row by row (the cell of row r, channel c is cells[r * channels + c]).
struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;
};

XmPattern xm_empty_pattern(int rows, int channels);

struct XmEnvelopePoint {
    std::uint16_t tick = 0;  // ticks from the note's start, increasing from point to point
    std::uint8_t value = 0;  // 0–64
};

// Off when it has no points (at most 12). Indices of -1 mean no sustain point / no loop.
struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;
    int sustain = -1;
    int loop_start = -1;
    int loop_end = -1;
};

enum class XmLoop : std::uint8_t { none = 0, forward = 1, ping_pong = 2 };

// One 8-bit sample; the writer delta-encodes it. Loop start and length count sample points.
struct XmSample {
    std::string name;  // at most 22 characters
    std::vector<std::int8_t> data;
    XmLoop loop = XmLoop::none;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0;
    std::uint8_t volume = 64;       // 0–64
    std::int8_t finetune = 0;       // -128–127, 1/128 semitone steps
    std::uint8_t panning = 128;     // 0 hard left, 128 middle, 255 hard right
    std::int8_t relative_note = 0;  // semitones added to every note played with it
};

// An instrument with exactly one sample, played for every note.
struct XmInstrument {
    std::string name;  // at most 22 characters
    XmSample sample;
    XmEnvelope volume_envelope;
    std::uint16_t fadeout = 0;  // volume taken off per tick after key-off, of 32768
};

struct XmModule {
    std::string name;                           // at most 20 characters
    std::string tracker = "vantrel xm writer";  // at most 20 characters
    int channels = 4;                           // 1–32
    bool linear_frequencies = true;
    int speed = 6;  // ticks per row
    int bpm = 125;
    int restart = 0;                   // order position the song continues at after its last one
    std::vector<std::uint8_t> orders;  // pattern numbers in playing order
    // Size of the stored order table: the header-size field becomes 20 + this. FT2 writes
    // 256; a smaller table keeps a short song short, and readers find the patterns from the
    // header-size field. Must hold every order.
    std::size_t order_table_size = 256;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The module as .xm file bytes: header, patterns (packed), instruments with their samples.
std::vector<std::uint8_t> write_xm(const XmModule& module);
