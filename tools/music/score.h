#pragma once
// The score as written in score.txt, read into records but not yet interpreted: phrases
// are still lists of row tokens, patterns still lists of phrase names.
//
// score.txt is line based; a word starting with '#' begins a comment. A line that begins
// with one of these words opens a new statement, any other line continues the open phrase
// or pattern:
//
//   title TEXT                      the module's name
//   speed N / bpm N / restart N     ticks per row, tempo, order position to loop back to
//   orders P P ...                  patterns in playing order
//   channel NAME drums              one channel per statement, in tracker order; drums
//   channel NAME notes INSTRUMENT   take kit words, notes take pitches (A4, C#5, Bb3) and
//   channel NAME chords INSTRUMENT  chords take ROOT[:QUALITY] and arpeggiate while held
//   kit WORD INSTRUMENT NOTE [@VOL] a drum word: which instrument, at what pitch and level
//   phrase NAME [TOKEN ...]         rows, one token each, on this line and those below
//   pattern N                       then one line per channel: NAME PHRASE[*COUNT] ...
//
// Row tokens: '.' nothing new, '=' key-off, '~' the previous row's effect again, or a
// word of the channel's kind; any token may add @VOL (0-64, the volume column) and
// !EPP (an effect: tracker letter or digit E, hex parameter PP).

#include <map>
#include <string>
#include <vector>

enum class ChannelKind { drums, notes, chords };

struct ScoreChannel {
    std::string name;
    ChannelKind kind = ChannelKind::notes;
    std::string instrument;  // empty for drums: each kit word names its own
};

struct KitPiece {
    std::string instrument;
    std::string note;
    int volume = -1;  // -1: the sample's own volume
};

// A channel's line in a pattern: phrase names, each played `count` times in a row.
struct PhraseUse {
    std::string phrase;
    int count = 1;
};

struct Score {
    std::string title;
    int speed = 6;
    int bpm = 125;
    int restart = 0;
    std::vector<int> orders;
    std::vector<ScoreChannel> channels;
    std::map<std::string, KitPiece> kit;
    std::map<std::string, std::vector<std::string>> phrases;
    // pattern number → channel name → its phrases
    std::map<int, std::map<std::string, std::vector<PhraseUse>>> patterns;
};

// Throws std::runtime_error naming the line of the first mistake.
Score parse_score(const std::string& text);
