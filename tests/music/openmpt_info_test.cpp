// A second, independent reader: openmpt123 (libopenmpt) accepts the committed module and
// sees the same structure and length in it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "command.h"
#include "music_facts.h"

using namespace music_facts;

namespace {

// "Channels...: 4" lines (the dots pad the name, "Instruments: 6" has none), keyed by
// the name.
std::map<std::string, std::string> info_fields(const std::string& text) {
    // A name that occurs twice keeps its last value, and a line without a colon and space is
    // skipped.
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The space after the colon matters. In "Duration...: 01:18.769" the first match is the
        // one ending the name, because the colon inside the time has no space after it.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        fields[line.substr(0, line.find_first_of(".:"))] = line.substr(colon + 2);
    }
    return fields;
}

// [[hh:]mm:]ss.fff
double seconds_of(const std::string& clock) {
    double total = 0.0;
    std::istringstream in(clock);
    // Each further part moves the total up one unit of 60, so "01:18.769" becomes 1 * 60 + 18.769
    // = 78.769.
    for (std::string part; std::getline(in, part, ':');) total = total * 60.0 + std::stod(part);
    return total;
}

TEST(OpenMptInfo, ReadsTheSameModule) {
    ASSERT_EQ(std::system("command -v openmpt123 >/dev/null 2>&1"), 0)
        << "openmpt123 is not installed (Debian package openmpt123); this check needs it";
    // The command's error output is folded in, so the assertion below can print it when the fields
    // are absent.
    const std::string output = command_output("openmpt123 --info '" MUSIC_XM_PATH "' 2>&1");
    std::map<std::string, std::string> f = info_fields(output);
    // This comes before the lookups because operator[] inserts an empty string for an absent name,
    // and seconds_of would turn that into 0.
    ASSERT_TRUE(f.contains("Type") && f.contains("Duration")) << output;

    EXPECT_NE(f["Type"].find("xm"), std::string::npos) << f["Type"];
    EXPECT_NE(f["Type"].find("1.04"), std::string::npos) << f["Type"];
    EXPECT_EQ(f["Channels"], std::to_string(kChannels));
    EXPECT_EQ(f["Orders"], std::to_string(kOrders.size()));
    EXPECT_EQ(f["Patterns"], std::to_string(kPatterns));
    EXPECT_EQ(f["Instruments"], std::to_string(kInstruments));
    EXPECT_EQ(f["Subsongs"], "1");
    EXPECT_NEAR(seconds_of(f["Duration"]), kSongSeconds, 0.01) << f["Duration"];
}

}  // namespace
