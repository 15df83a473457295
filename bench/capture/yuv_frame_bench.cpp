// The frame conversion's time for one 1080p frame on one core, on each instruction set
// Highway has for this processor and, where the repository's history has it, the conversion
// as it was before (built beside it from that revision's yuv_frame.cpp, its names changed;
// on x86-64 also with its SSE2 steps alone, as it ran without AVX2): rounds taking turns,
// each converting the same frames, the median of the rounds reported. The frames are four
// different ones in turn, as capture's read-back slots are, so that each is read from memory
// rather than from the cache.
//
//   yuv_frame_bench ROUNDS FRAMES   (FRAMES conversions a round for each)
//
// Prints "name: value" lines: yuv_frame_ms_WAY for each instruction set and baseline,
// yuv_frame_target and yuv_frame_ms for the one capture chooses here, and with the baseline
// yuv_frame_speed_vs_baseline (the baseline's time over the chosen one's: above 1 is
// faster) and yuv_frame_speed_vs_baseline_WAY for each instruction set, against the
// baseline as it ran on a processor whose best that is (AVX2 or else SSE2 on x86-64).
#include <hwy/targets.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "capture/yuv_frame.h"

using Conversion = void(const unsigned char*, int, int, unsigned char*);
#if defined(YUV_FRAME_BASELINE)
Conversion baseline_bgra_to_yuv420, baseline_sse2_bgra_to_yuv420;
#endif

namespace {
constexpr int width = 1920, height = 1080, sources = 4;

struct Way {
    std::string name;
    std::int64_t target;   // Highway's, or 0 for a baseline
    Conversion* baseline;  // for a baseline
    std::vector<double> round_ms;
};

std::vector<std::vector<unsigned char>> source_frames() {
    std::mt19937 random(7);
    std::vector<std::vector<unsigned char>> frames(sources);
    for (auto& f : frames) {
        f.resize(static_cast<std::size_t>(width) * height * 4);
        for (unsigned char& v : f) v = static_cast<unsigned char>(random() & 0xff);
    }
    return frames;
}

void convert(const Way& way, const unsigned char* bgra, unsigned char* yuv) {
    (way.baseline ? way.baseline : bgra_to_yuv420)(bgra, width, height, yuv);
}

double round_ms(const Way& way, const std::vector<std::vector<unsigned char>>& frames,
                std::vector<unsigned char>& yuv, int count) {
    hwy::SetSupportedTargetsForTest(way.target);
    convert(way, frames[0].data(), yuv.data());  // the first call chooses the target
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) convert(way, frames[i % sources].data(), yuv.data());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    hwy::SetSupportedTargetsForTest(0);
    return took.count() / count;
}

// Figure names are lower-case: "AVX2" is yuv_frame_ms_avx2.
std::string lower_case(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc == 3 ? std::atoi(argv[1]) : 0,
              count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (rounds < 1 || count < 1) {
        std::fprintf(stderr, "usage: yuv_frame_bench ROUNDS FRAMES\n");
        return 2;
    }
    const auto frames = source_frames();
    std::vector<unsigned char> yuv(yuv420_frame_bytes(width, height)), check(yuv.size());
    std::vector<Way> ways;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets())
        ways.push_back({lower_case(hwy::TargetName(target)), target, nullptr, {}});
    const std::string chosen = lower_case(yuv_frame_target());
#if defined(YUV_FRAME_BASELINE)
#if HWY_ARCH_X86
    ways.push_back({"baseline_sse2", 0, baseline_sse2_bgra_to_yuv420, {}});
#endif
    ways.push_back({"baseline", 0, baseline_bgra_to_yuv420, {}});
#endif
    // Every way gives the same bytes, or its time would not be worth comparing.
    convert(ways.back(), frames[1].data(), check.data());
    for (const Way& way : ways) {
        hwy::SetSupportedTargetsForTest(way.target);
        convert(way, frames[1].data(), yuv.data());
        hwy::SetSupportedTargetsForTest(0);
        if (yuv != check) {
            std::fprintf(stderr, "yuv_frame_bench: %s gives other bytes than %s\n",
                         way.name.c_str(), ways.back().name.c_str());
            return 1;
        }
    }
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < ways.size(); ++i) {
            Way& way = ways[(i + r) % ways.size()];  // each round starts with the next way
            way.round_ms.push_back(round_ms(way, frames, yuv, count));
        }
    std::map<std::string, double> ms;
    for (const Way& way : ways) {
        ms[way.name] = median(way.round_ms);
        std::printf("yuv_frame_ms_%s: %.3f\n", way.name.c_str(), ms[way.name]);
    }
    std::printf("yuv_frame_target: %s\n", chosen.c_str());
    std::printf("yuv_frame_ms: %.3f\n", ms[chosen]);
    if (!ms.count("baseline")) return 0;
    std::printf("yuv_frame_speed_vs_baseline: %.2f\n", ms["baseline"] / ms[chosen]);
    for (const Way& way : ways) {
        if (way.baseline) continue;
        // Before, AVX2 was the only step up from SSE2.
        const bool sse2 =
            ms.count("baseline_sse2") && (way.target & (HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL)) == 0;
        std::printf("yuv_frame_speed_vs_baseline_%s: %.2f\n", way.name.c_str(),
                    ms[sse2 ? "baseline_sse2" : "baseline"] / ms[way.name]);
    }
    return 0;
}
