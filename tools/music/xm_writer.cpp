/*
 * Turns an XmModule into bytes by appending to one growing buffer, so the order of the calls is
 * the layout of the file: header, then patterns, then instruments with their samples. The header
 * step runs first and also checks the counts that the later steps take for granted, such as the
 * channel number. A value that fails a check throws std::invalid_argument, and the buffer is
 * dropped with it, so a caller never receives a partial module. A pattern's packed size is the one
 * field filled in afterwards, since it is known only once the cells are written.
 */
#include "xm_writer.h"

#include <stdexcept>

namespace {

// Sizes fixed by the format. The instrument header is FT2's full 263 bytes, envelope
// tables and all, since readers skip by it to find the sample headers.
constexpr std::uint32_t kPatternHeaderSize = 9;
constexpr std::uint32_t kInstrumentHeaderSize = 263;
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr std::size_t kMaxEnvelopePoints = 12;
constexpr std::uint8_t kPackedCell = 0x80;

// The output buffer. Multi-byte numbers go in low byte first, and bits beyond a field's width are
// dropped silently, so range checks belong to the callers. For example, u16(0x0104) appends 04 01.
class Bytes {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    // Names are zero-padded, not terminated: a name may fill its whole field.
    void text(const std::string& s, std::size_t field, const char* what) {
        // This has to come before the padding: with a longer name the unsigned subtraction below
        // would wrap to a huge count.
        if (s.size() > field) throw std::invalid_argument(std::string(what) + " is too long");
        out_.insert(out_.end(), s.begin(), s.end());
        zeros(field - s.size());
    }
    // Overwrites two bytes that must already have been appended; nothing here checks the position
    // or grows the buffer.
    void put_u16_at(std::size_t at, std::uint32_t v) {
        out_[at] = v & 0xFF;
        out_[at + 1] = (v >> 8) & 0xFF;
    }
    std::size_t size() const { return out_.size(); }
    // Moves the bytes out, so it must be the last call on the object.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

void require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

void write_header(Bytes& b, const XmModule& m) {
    require(m.channels >= 1 && m.channels <= 32, "channels must be 1-32");
    // Besides enforcing the limit, this keeps the padding count at the end of the header from
    // wrapping below zero.
    require(!m.orders.empty() && m.orders.size() <= m.order_table_size && m.order_table_size <= 256,
            "orders must fit the order table, which holds at most 256");
    require(m.restart >= 0 && static_cast<std::size_t>(m.restart) < m.orders.size(),
            "restart must be an order position");
    require(m.patterns.size() >= 1 && m.patterns.size() <= 256, "1-256 patterns");
    require(m.instruments.size() <= 128, "at most 128 instruments");
    require(m.speed >= 1 && m.speed <= 31, "speed must be 1-31");
    require(m.bpm >= 32 && m.bpm <= 255, "bpm must be 32-255");
    for (std::uint8_t order : m.orders) {
        require(order < m.patterns.size(), "an order names a missing pattern");
    }

    b.text("Extended Module: ", 17, "signature");
    b.text(m.name, 20, "module name");
    b.u8(0x1A);
    b.text(m.tracker, 20, "tracker name");
    b.u16(0x0104);
    // The header size counts from its own field: the ten fields below, then the order table.
    b.u32(static_cast<std::uint32_t>(20 + m.order_table_size));
    // These eight two-byte fields and the four-byte size make up the 20 in the sum above, so
    // adding a field means changing it. The default table of 256 gives a header size of 276.
    b.u16(static_cast<std::uint32_t>(m.orders.size()));
    b.u16(static_cast<std::uint32_t>(m.restart));
    b.u16(static_cast<std::uint32_t>(m.channels));
    b.u16(static_cast<std::uint32_t>(m.patterns.size()));
    b.u16(static_cast<std::uint32_t>(m.instruments.size()));
    b.u16(m.linear_frequencies ? 1 : 0);
    b.u16(static_cast<std::uint32_t>(m.speed));
    b.u16(static_cast<std::uint32_t>(m.bpm));
    for (std::uint8_t order : m.orders) b.u8(order);
    b.zeros(m.order_table_size - m.orders.size());
}

// A cell with every field set is shorter stored plainly (its note byte has bit 7 clear);
// any other cell is a flag byte naming the fields that follow.
void write_cell(Bytes& b, const XmCell& c) {
    // The limit also keeps bit 7 of a note clear, which is what tells a plain cell from a flag
    // byte.
    require(c.note <= kXmKeyOff, "note must be 0-97");
    const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    // Bit i stands for fields[i]. Note 49 with instrument 1 gives mask 0x03 and the bytes 83 31
    // 01; an empty cell is the single byte 80.
    std::uint8_t mask = 0;
    for (int i = 0; i < 5; ++i) {
        if (fields[i] != 0) mask |= 1 << i;
    }
    if (mask != 0x1F) b.u8(kPackedCell | mask);
    for (int i = 0; i < 5; ++i) {
        if (mask & (1 << i)) b.u8(fields[i]);
    }
}

void write_pattern(Bytes& b, const XmPattern& p, int channels, std::size_t instruments) {
    require(p.rows >= 1 && p.rows <= 256, "a pattern has 1-256 rows");
    require(p.cells.size() == static_cast<std::size_t>(p.rows) * channels,
            "a pattern needs rows x channels cells");
    b.u32(kPatternHeaderSize);
    b.u8(0);  // packing type: always 0
    b.u16(static_cast<std::uint32_t>(p.rows));
    // An index rather than a pointer, because appending cells may reallocate the buffer.
    const std::size_t size_at = b.size();
    b.u16(0);  // packed size, known once the cells are written
    const std::size_t start = b.size();
    for (const XmCell& c : p.cells) {
        // Instrument numbers start at 1, so the count itself is valid, and 0 passes as "no
        // instrument".
        require(c.instrument <= instruments, "a cell names a missing instrument");
        write_cell(b, c);
    }
    const std::size_t packed = b.size() - start;
    // 256 rows of 32 channels at no more than 5 bytes a cell come to 40960 bytes, which fits the
    // 16-bit size field; raising those limits could bring this check into play.
    require(packed <= 0xFFFF, "packed pattern data over 64 KiB");
    b.put_u16_at(size_at, static_cast<std::uint32_t>(packed));
}

// FT2's envelope type byte: bit 0 on, bit 1 sustain, bit 2 loop.
std::uint8_t envelope_type(const XmEnvelope& e) {
    if (e.points.empty()) return 0;
    // An envelope with a sustain point but no loop gives 3, one with both gives 7.
    return 1 | (e.sustain >= 0 ? 2 : 0) | (e.loop_start >= 0 ? 4 : 0);
}

void check_envelope(const XmEnvelope& e) {
    require(e.points.size() <= kMaxEnvelopePoints, "at most 12 envelope points");
    for (std::size_t i = 0; i < e.points.size(); ++i) {
        require(e.points[i].value <= 64, "envelope values are 0-64");
        require(i == 0 || e.points[i].tick > e.points[i - 1].tick, "envelope ticks must increase");
    }
    // Signed, so that an index of -1 compares as less than the count instead of turning into a
    // huge unsigned number.
    const int n = static_cast<int>(e.points.size());
    require(e.sustain < n && e.loop_start < n && e.loop_end < n,
            "envelope indices must name points");
    require((e.loop_start < 0) == (e.loop_end < 0) && e.loop_start <= e.loop_end,
            "an envelope loop needs a start no later than its end");
}

void write_instrument(Bytes& b, const XmInstrument& ins) {
    const XmEnvelope& env = ins.volume_envelope;
    const XmSample& s = ins.sample;
    check_envelope(env);
    require(s.volume <= 64, "sample volume is 0-64");
    require(ins.fadeout <= 0xFFF, "fadeout is 0-4095");
    require(s.loop == XmLoop::none ||
                (s.loop_length > 0 && s.loop_start + s.loop_length <= s.data.size()),
            "a sample loop must lie inside the sample");

    b.u32(kInstrumentHeaderSize);
    b.text(ins.name, 22, "instrument name");
    b.u8(0);   // type
    b.u16(1);  // samples
    b.u32(kSampleHeaderSize);
    b.zeros(96);  // every note plays sample 0
    // All twelve slots are written, unused ones as zeros, because the fields after them sit at
    // fixed offsets.
    for (std::size_t i = 0; i < kMaxEnvelopePoints; ++i) {
        const XmEnvelopePoint p = i < env.points.size() ? env.points[i] : XmEnvelopePoint{};
        b.u16(p.tick);
        b.u16(p.value);
    }
    b.zeros(4 * kMaxEnvelopePoints);  // no panning envelope
    b.u8(static_cast<std::uint8_t>(env.points.size()));
    b.u8(0);
    // An index of -1 is stored as 0, which alone would read as the first point; the type byte
    // below tells whether it counts.
    b.u8(static_cast<std::uint8_t>(env.sustain < 0 ? 0 : env.sustain));
    b.u8(static_cast<std::uint8_t>(env.loop_start < 0 ? 0 : env.loop_start));
    b.u8(static_cast<std::uint8_t>(env.loop_end < 0 ? 0 : env.loop_end));
    b.zeros(3);  // panning sustain and loop
    b.u8(envelope_type(env));
    b.u8(0);     // panning envelope off
    b.zeros(4);  // no auto-vibrato
    b.u16(ins.fadeout);
    // The fields so far take 241 bytes, size field included, leaving 22 here. A change to any
    // field above must change this number too.
    b.zeros(kInstrumentHeaderSize - 241);  // reserved up to the declared size

    // Loop bounds go unchecked when the loop is off, so whatever they hold is replaced by zeros.
    const bool looped = s.loop != XmLoop::none;
    b.u32(static_cast<std::uint32_t>(s.data.size()));
    b.u32(looped ? s.loop_start : 0);
    b.u32(looped ? s.loop_length : 0);
    b.u8(s.volume);
    b.u8(static_cast<std::uint8_t>(s.finetune));
    b.u8(static_cast<std::uint8_t>(s.loop));  // 8-bit: bit 4 clear
    b.u8(s.panning);
    b.u8(static_cast<std::uint8_t>(s.relative_note));
    b.u8(0);  // plain deltas, not ADPCM
    b.text(s.name, 22, "sample name");

    // Each byte is the difference from the sample before, modulo 256, starting from 0 for every
    // instrument. The data 127, 127, -128, -128 becomes 7F 00 01 00: the step of -255 wraps to 1,
    // and adding it back in 8 bits restores -128.
    std::int8_t previous = 0;
    for (std::int8_t v : s.data) {
        b.u8(static_cast<std::uint8_t>(v - previous));
        previous = v;
    }
}

}  // namespace

// The cells are all zero, and each packs to one byte if left untouched. Limits on rows and
// channels are checked only when the module is written.
XmPattern xm_empty_pattern(int rows, int channels) {
    return XmPattern{.rows = rows, .cells = std::vector<XmCell>(rows * channels)};
}

std::vector<std::uint8_t> write_xm(const XmModule& module) {
    Bytes b;
    write_header(b, module);
    for (const XmPattern& p : module.patterns) {
        write_pattern(b, p, module.channels, module.instruments.size());
    }
    for (const XmInstrument& ins : module.instruments) write_instrument(b, ins);
    return b.take();
}
