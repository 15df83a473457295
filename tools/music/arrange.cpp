/*
 * Turns a parsed score into module patterns. The orders are checked first; then each pattern's
 * phrases are expanded into one column of tokens per channel, the non-empty columns must agree in
 * length, and a fresh `ChannelWriter` turns each column into cells. The writer carries the held
 * chord and the last effect from row to row, so cells must be requested from the top down. A
 * token's error starts as a plain message and gains its pattern, channel and row on the way up.
 */
#include "arrange.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

struct Effect {
    // Needed because type 0 with parameter 0 is a value a token can spell out (!000), so zeros
    // cannot stand for "no effect".
    bool present = false;
    std::uint8_t type = 0;
    std::uint8_t param = 0;
};

// A row token split into its word and its @VOL and !EPP additions.
struct Token {
    std::string word;
    int volume = -1;  // -1: none
    Effect effect;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error(std::string("'") + c + "' is not a hex digit");
}

// Trackers name effects 0-9 then A-Z, for 0-35.
std::uint8_t effect_number(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw std::runtime_error(std::string("'") + c + "' is not an effect");
}

// Cuts at each '@' or '!': "A4:m@40!A0F" gives the word "A4:m", volume 40 and effect type 10 with
// parameter 0x0F. The additions may come in either order, and a repeated one replaces the earlier.
Token split(const std::string& text) {
    Token t;
    const std::size_t end = text.find_first_of("@!");
    t.word = text.substr(0, end);
    for (std::size_t at = end; at != std::string::npos;) {
        const std::size_t next = text.find_first_of("@!", at + 1);
        const std::string part =
            text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        if (text[at] == '@') {
            // The two-digit limit is tested before `std::stoi` runs, so the conversion can neither
            // overflow nor meet a sign.
            const bool digits = !part.empty() && part.size() <= 2 &&
                                part.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(part) > 64) throw std::runtime_error("a volume is @0 to @64");
            t.volume = std::stoi(part);
        } else {
            if (part.size() != 3) throw std::runtime_error("an effect is !EPP");
            t.effect =
                Effect{true, effect_number(part[0]),
                       static_cast<std::uint8_t>(hex_digit(part[1]) * 16 + hex_digit(part[2]))};
        }
        at = next;
    }
    if (t.word.empty()) throw std::runtime_error("a token needs a word, '.' at least");
    return t;
}

// The arpeggio's two steps above the root, as the 0xy effect parameter.
std::uint8_t chord_steps(const std::string& quality) {
    // The high hex digit is the first step and the low one the second, in semitones: "m" is 0x37,
    // a minor third (3) and a fifth (7). No entry may be 0, since `arpeggio_` uses 0 for "no
    // chord".
    static const std::map<std::string, std::uint8_t> steps = {
        {"", 0x47},     {"m", 0x37},    {"7", 0x4A}, {"m7", 0x3A},  {"maj7", 0x4B},
        {"sus4", 0x57}, {"sus2", 0x27}, {"5", 0x7C}, {"dim", 0x36},
    };
    const auto it = steps.find(quality);
    if (it == steps.end()) throw std::runtime_error("no chord quality '" + quality + "'");
    return it->second;
}

std::uint8_t instrument_number(const std::vector<XmInstrument>& instruments,
                               const std::string& name) {
    // Instruments count from 1, so index 0 yields 1; if two share a name, the first is used.
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        if (instruments[i].name == name) return static_cast<std::uint8_t>(i + 1);
    }
    throw std::runtime_error("no instrument named " + name);
}

// Plays one channel's tokens down its column, carrying what a tracker musician would
// otherwise retype: the held chord's arpeggio and the last effect, for '~'.
class ChannelWriter {
public:
    ChannelWriter(const Score& score, const ScoreChannel& channel,
                  const std::vector<XmInstrument>& instruments)
        : score_(score), channel_(channel), instruments_(instruments) {
        // A drums channel has no instrument of its own: each kit piece names one, looked up per
        // note.
        if (channel.kind != ChannelKind::drums)
            instrument_ = instrument_number(instruments, channel.instrument);
    }

    // The order of steps matters: the word is handled first, as it may set the arpeggio and a kit
    // volume, then the token's own additions are applied over them.
    XmCell cell(const std::string& text) {
        const Token t = split(text);
        XmCell c;
        Effect effect = t.effect;
        if (t.word == "=") {
            c.note = kXmKeyOff;
            arpeggio_ = 0;
        } else if (t.word == "~") {
            if (!last_effect_.present) throw std::runtime_error("'~' with no effect before it");
            effect = last_effect_;
        } else if (t.word != ".") {
            note(t.word, c);
        }
        // An effect in the token takes the arpeggio's place for that row only. After "A4:m", a "."
        // row carries 0x37, a ".!C20" row carries C20, and the next "." row carries 0x37 again.
        if (!effect.present && arpeggio_ != 0) effect = Effect{true, 0, arpeggio_};
        // Runs after `note`, so an @VOL in the token overrides the kit piece's level; @0 counts as
        // a volume because only -1 means none.
        if (t.volume >= 0) c.volume = xm_set_volume(t.volume);
        c.effect = effect.type;
        c.param = effect.param;
        // Remembers only effects written out in a token; a chord's arpeggio never becomes what '~'
        // repeats.
        if (t.effect.present) last_effect_ = t.effect;
        return c;
    }

private:
    void note(const std::string& word, XmCell& c) {
        switch (channel_.kind) {
        case ChannelKind::drums: {
            const auto it = score_.kit.find(word);
            if (it == score_.kit.end()) throw std::runtime_error("no kit word '" + word + "'");
            c.note = parse_pitch(it->second.note);
            c.instrument = instrument_number(instruments_, it->second.instrument);
            if (it->second.volume >= 0) c.volume = xm_set_volume(it->second.volume);
            break;
        }
        case ChannelKind::notes:
            c.note = parse_pitch(word);
            c.instrument = instrument_;
            break;
        case ChannelKind::chords: {
            // "A4:m" splits into pitch A4 and quality m; without a colon the whole word is the
            // pitch.
            const std::size_t colon = word.find(':');
            c.note = parse_pitch(word.substr(0, colon));
            c.instrument = instrument_;
            arpeggio_ = chord_steps(colon == std::string::npos ? "" : word.substr(colon + 1));
            break;
        }
        }
    }

    // These are references, so the score, channel and instruments must outlive the writer.
    const Score& score_;
    const ScoreChannel& channel_;
    const std::vector<XmInstrument>& instruments_;
    std::uint8_t instrument_ = 0;
    std::uint8_t arpeggio_ = 0;  // 0 while no chord is held
    Effect last_effect_;
};

// Lays the phrases end to end, repeats included: a 16-row phrase used twice and then a 32-row one
// make 64 rows.
std::vector<std::string> channel_rows(const Score& score, const std::vector<PhraseUse>& uses) {
    std::vector<std::string> rows;
    for (const PhraseUse& use : uses) {
        const auto it = score.phrases.find(use.phrase);
        if (it == score.phrases.end()) throw std::runtime_error("no phrase named " + use.phrase);
        for (int i = 0; i < use.count; ++i)
            rows.insert(rows.end(), it->second.begin(), it->second.end());
    }
    return rows;
}

XmPattern arrange_pattern(const Score& score, int number,
                          const std::vector<XmInstrument>& instruments) {
    const auto& lines = score.patterns.at(number);
    std::vector<std::vector<std::string>> columns;
    std::size_t rows = 0;
    for (const ScoreChannel& channel : score.channels) {
        const auto it = lines.find(channel.name);
        columns.push_back(it == lines.end() ? std::vector<std::string>{}
                                            : channel_rows(score, it->second));
        // The first non-empty column sets the length the later ones must match. Channels the
        // pattern leaves out have empty columns and pass.
        if (rows != 0 && !columns.back().empty() && columns.back().size() != rows) {
            throw std::runtime_error(
                "pattern " + std::to_string(number) + ": channel " + channel.name + " has " +
                std::to_string(columns.back().size()) + " rows, not " + std::to_string(rows));
        }
        rows = std::max(rows, columns.back().size());
    }
    if (rows == 0) throw std::runtime_error("pattern " + std::to_string(number) + " is empty");

    const int channels = static_cast<int>(score.channels.size());
    XmPattern pattern = xm_empty_pattern(static_cast<int>(rows), channels);
    for (int ch = 0; ch < channels; ++ch) {
        // A new writer for each column means that neither a held chord nor the effect for '~'
        // survives into the next pattern.
        ChannelWriter writer(score, score.channels[ch], instruments);
        for (std::size_t row = 0; row < columns[ch].size(); ++row) {
            try {
                // Cells are stored row by row: with 4 channels, row 2 of channel 1 is cell 2 * 4 +
                // 1 = 9.
                pattern.cells[row * channels + ch] = writer.cell(columns[ch][row]);
            } catch (const std::exception& e) {
                throw std::runtime_error("pattern " + std::to_string(number) + ", channel " +
                                         score.channels[ch].name + ", row " + std::to_string(row) +
                                         ": " + e.what());
            }
        }
    }
    return pattern;
}

}  // namespace

std::uint8_t parse_pitch(const std::string& word) {
    // Semitones above C, the note where an octave starts, which is why A and B have the highest
    // values.
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    std::size_t at = 0;
    if (word.empty() || word[0] < 'A' || word[0] > 'G')
        throw std::runtime_error("'" + word + "' is not a pitch");
    int semitone = semitones[word[at++] - 'A'];
    // The result may leave 0 to 11: Cb4 passes -1 to `xm_note` and B#3 passes 12.
    if (at < word.size() && (word[at] == '#' || word[at] == 'b'))
        semitone += word[at++] == '#' ? 1 : -1;
    // Exactly one character, the octave, must remain. The length test comes first, so a word
    // without an octave is refused before `word[at]` is examined.
    if (at + 1 != word.size() || word[at] < '0' || word[at] > '7') {
        throw std::runtime_error("'" + word + "' is not a pitch");
    }
    const int note = xm_note(word[at] - '0', semitone);
    if (note < 1 || note > 96) throw std::runtime_error("'" + word + "' is out of range");
    return static_cast<std::uint8_t>(note);
}

XmModule arrange_score(const Score& score, std::vector<XmInstrument> instruments) {
    XmModule module;
    module.name = score.title;
    module.channels = static_cast<int>(score.channels.size());
    module.speed = score.speed;
    module.bpm = score.bpm;
    module.restart = score.restart;
    module.order_table_size = score.orders.size();
    for (int order : score.orders) {
        if (order < 0 || !score.patterns.contains(order)) {
            throw std::runtime_error("order " + std::to_string(order) + " names no pattern");
        }
        module.orders.push_back(static_cast<std::uint8_t>(order));
    }
    // With N distinct keys, finding each of 0 to N-1 proves there are no gaps: keys 0, 1 and 3
    // fail at 2. Pushing in this order makes a pattern's position equal its number, which the
    // orders rely on.
    for (int number = 0; number < static_cast<int>(score.patterns.size()); ++number) {
        if (!score.patterns.contains(number)) {
            throw std::runtime_error("patterns must be numbered from 0 without gaps; " +
                                     std::to_string(number) + " is missing");
        }
        module.patterns.push_back(arrange_pattern(score, number, instruments));
    }
    // Moved only after the loop, because `arrange_pattern` looks names up in this vector.
    module.instruments = std::move(instruments);
    return module;
}
