/*
 * Parses the score text one line at a time into a `Score`. Each line is split into words and
 * handed to one `Reader`, whose open phrase or pattern decides what a line without a keyword
 * means: more tokens, or a channel's list of phrases. Helpers throw plain messages, which
 * `parse_score` catches and passes to `lines.fail`. Channels must be declared before a pattern
 * uses them, while phrase names are stored unchecked.
 */
#include "score.h"

#include <sstream>
#include <stdexcept>

#include "text_lines.h"

namespace {

// A comment is a word starting with '#', so a sharp inside a pitch (G#2) is not one.
std::vector<std::string> words_of(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    // Extraction never yields an empty word, so `w[0]` exists; the first '#' word drops the rest
    // of the line.
    for (std::string w; in >> w && w[0] != '#';) words.push_back(w);
    return words;
}

int to_int(const std::string& word) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // `std::stoi` stops quietly at the first odd character, so "12x" gives 12 with `used` at 2;
    // comparing with the length of 3 rejects it.
    if (used == 0 || used != word.size())
        throw std::runtime_error("'" + word + "' is not a number");
    return value;
}

ChannelKind to_kind(const std::string& word) {
    if (word == "drums") return ChannelKind::drums;
    if (word == "notes") return ChannelKind::notes;
    if (word == "chords") return ChannelKind::chords;
    throw std::runtime_error("a channel is drums, notes or chords, not '" + word + "'");
}

bool is_keyword(const std::string& word) {
    for (const char* k :
         {"title", "speed", "bpm", "restart", "orders", "channel", "kit", "phrase", "pattern"}) {
        if (word == k) return true;
    }
    return false;
}

PhraseUse to_use(const std::string& word) {
    // "riff*3" becomes {"riff", 3}; without a star the count is 1.
    const std::size_t star = word.find('*');
    if (star == std::string::npos) return {word, 1};
    const int count = to_int(word.substr(star + 1));
    if (count < 1) throw std::runtime_error("'" + word + "' repeats a phrase less than once");
    return {word.substr(0, star), count};
}

struct Reader {
    Score score;
    // At most one of these two is set, marking the open block. Both point into `score`, so a
    // copied Reader would still write to the original's.
    std::vector<std::string>* phrase = nullptr;
    std::map<std::string, std::vector<PhraseUse>>* pattern = nullptr;

    void expect(const std::vector<std::string>& w, std::size_t least, std::size_t most) {
        // Limits include the keyword itself, which the message subtracts: `expect(w, 4, 5)`
        // reports "3 to 4 words".
        if (w.size() < least || w.size() > most) {
            throw std::runtime_error("'" + w[0] + "' takes " + std::to_string(least - 1) +
                                     (least == most ? "" : " to " + std::to_string(most - 1)) +
                                     " words");
        }
    }

    bool has_channel(const std::string& name) const {
        for (const ScoreChannel& c : score.channels) {
            if (c.name == name) return true;
        }
        return false;
    }

    void statement(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        // Any keyword closes the open block, so a continuation line cannot begin with one of these
        // words.
        if (is_keyword(key)) {
            phrase = nullptr;
            pattern = nullptr;
        }
        if (key == "title") {
            score.title.clear();
            for (std::size_t i = 1; i < w.size(); ++i) score.title += (i > 1 ? " " : "") + w[i];
        } else if (key == "speed" || key == "bpm" || key == "restart") {
            expect(w, 2, 2);
            (key == "speed" ? score.speed
             : key == "bpm" ? score.bpm
                            : score.restart) = to_int(w[1]);
        } else if (key == "orders") {
            // The keyword plus up to 256 orders.
            expect(w, 2, 257);
            score.orders.clear();
            for (std::size_t i = 1; i < w.size(); ++i) score.orders.push_back(to_int(w[i]));
        } else if (key == "channel") {
            // The kind is read before the count is checked because it sets that count: 3 words for
            // drums, 4 for the others, which also name an instrument.
            const ChannelKind kind = to_kind(w.size() > 2 ? w[2] : "");
            expect(w, kind == ChannelKind::drums ? 3 : 4, kind == ChannelKind::drums ? 3 : 4);
            if (has_channel(w[1])) throw std::runtime_error("channel " + w[1] + " twice");
            score.channels.push_back({w[1], kind, kind == ChannelKind::drums ? "" : w[3]});
        } else if (key == "kit") {
            expect(w, 4, 5);
            KitPiece piece{w[2], w[3]};
            if (w.size() == 5) {
                if (w[4][0] != '@') throw std::runtime_error("a kit level is written @VOL");
                piece.volume = to_int(w[4].substr(1));
            }
            if (!score.kit.emplace(w[1], piece).second)
                throw std::runtime_error("kit " + w[1] + " twice");
        } else if (key == "phrase") {
            // Only the minimum binds here: tokens may follow the name on the same line, or start
            // on the next.
            expect(w, 2, w.size());
            auto [it, fresh] = score.phrases.try_emplace(w[1]);
            if (!fresh) throw std::runtime_error("phrase " + w[1] + " twice");
            phrase = &it->second;
            phrase->insert(phrase->end(), w.begin() + 2, w.end());
        } else if (key == "pattern") {
            expect(w, 2, 2);
            auto [it, fresh] = score.patterns.try_emplace(to_int(w[1]));
            if (!fresh) throw std::runtime_error("pattern " + w[1] + " twice");
            pattern = &it->second;
        } else if (phrase) {
            // Includes `w[0]`, since on a continuation line the first word is a token too.
            phrase->insert(phrase->end(), w.begin(), w.end());
        } else if (pattern) {
            if (!has_channel(key)) throw std::runtime_error("no channel named " + key);
            auto [it, fresh] = pattern->try_emplace(key);
            if (!fresh) throw std::runtime_error("channel " + key + " twice in one pattern");
            // Only the repeat count is checked here, so a pattern may use phrases defined further
            // down.
            for (std::size_t i = 1; i < w.size(); ++i) it->second.push_back(to_use(w[i]));
        } else {
            throw std::runtime_error("'" + key + "' is not a statement");
        }
    }
};

}  // namespace

Score parse_score(const std::string& text) {
    Reader reader;
    Lines lines(text);
    for (std::string_view line; lines.next(line);) {
        const std::vector<std::string> words = words_of(line);
        // Blank and comment-only lines do not close an open phrase or pattern.
        if (words.empty()) continue;
        try {
            reader.statement(words);
        } catch (const std::exception& e) {
            lines.fail(e.what());
        }
    }
    return reader.score;
}
