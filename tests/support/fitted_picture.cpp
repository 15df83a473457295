/*
 * Works out where the design lands in a frame of another size and measures frames against that.
 * One function supplies the rectangle to the resampler, the border and edge counters and both logo
 * boxes, so they share the same geometry. The resampler builds one table of weights for columns
 * and one for rows and combines them per pixel. The expected logo box comes from the bitmap and
 * the measured one from frame pixels, both in frame pixels from the top left, so the two can be
 * compared directly.
 */
#include "fitted_picture.h"

#include <algorithm>
#include <cmath>

#include "base/assets.h"
#include "base/demo_state.h"
#include "bmp_file.h"

PictureArea fitted_area_from_top(int frame_width, int frame_height) {
    // Worked out here on its own terms rather than asked of the show, which would make
    // every check against it agree with whatever the show computes.
    const double scale = std::min(static_cast<double>(frame_width) / design_width,
                                  static_cast<double>(frame_height) / design_height);
    // A 1920 x 1080 frame gives min(1.875, 1.40625) = 1.40625, so the picture is 1440 x 1080 with
    // 240 columns free on each side.
    const int width = static_cast<int>(std::lround(design_width * scale));
    const int height = static_cast<int>(std::lround(design_height * scale));
    // The halving is done from the bottom, so an odd spare row ends up on top: in a 1024 x 769
    // frame the picture starts at row 1, not 0.
    const int y_from_bottom = (frame_height - height) / 2;
    return {(frame_width - width) / 2, frame_height - y_from_bottom - height, width, height};
}

namespace {
// For each design column (or row), the span of frame pixels it covers and their weights.
struct Span {
    // Frame pixel that weights[0] belongs to; the following weights go with the pixels after it.
    int first = 0;
    std::vector<double> weights;
};

// Each weight is the part of a frame pixel inside the design pixel, divided by the scale, so a
// span's weights add up to 1. For 1440 over 1024, design pixel 1 covers 1.40625 to 2.8125: frame
// pixel 1 counts 0.59375 / 1.40625 = 0.42 and pixel 2 counts 0.8125 / 1.40625 = 0.58. In a frame
// smaller than the design, neighbouring spans can share a pixel.
std::vector<Span> spans(int offset, int frame_extent, int design_extent) {
    const double scale = static_cast<double>(frame_extent) / design_extent;
    std::vector<Span> out(static_cast<std::size_t>(design_extent));
    for (int i = 0; i < design_extent; ++i) {
        const double from = i * scale, to = (i + 1) * scale;
        Span& s = out[static_cast<std::size_t>(i)];
        s.first = static_cast<int>(std::floor(from));
        for (int p = s.first; p < to; ++p)
            s.weights.push_back((std::min<double>(p + 1, to) - std::max<double>(p, from)) / scale);
        // Added last, because the overlaps above are measured from the picture's own edge, not the
        // frame's.
        s.first += offset;
    }
    return out;
}
}  // namespace

RgbImage fitted_back_to_design(const RgbImage& frame) {
    const PictureArea area = fitted_area_from_top(frame.width, frame.height);
    const auto columns = spans(area.x, area.width, design_width);
    const auto rows = spans(area.y, area.height, design_height);
    RgbImage out{design_width, design_height,
                 std::vector<std::uint8_t>(std::size_t{design_width} * design_height * 3)};
    for (int y = 0; y < design_height; ++y) {
        const Span& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < design_width; ++x) {
            const Span& column = columns[static_cast<std::size_t>(x)];
            double sum[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.weights.size(); ++j)
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    const std::size_t at =
                        (static_cast<std::size_t>(row.first + static_cast<int>(j)) * frame.width +
                         column.first + static_cast<int>(i)) *
                        3;
                    // Row and column weights each add up to 1, so their products do too, and an
                    // evenly coloured area keeps its value.
                    const double w = row.weights[j] * column.weights[i];
                    for (int c = 0; c < 3; ++c) sum[c] += w * frame.rgb[at + c];
                }
            // Rounds to the nearest value; the clamp keeps a tiny floating-point excess from
            // wrapping round in the byte.
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<std::size_t>(y) * design_width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
        }
    }
    return out;
}

double psnr(const RgbImage& a, const RgbImage& b) {
    // Pictures of different sizes cannot be compared pixel by pixel and get the worst score
    // instead.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 0.0;
    double squares = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        squares += d * d;
    }
    // Identical pictures would divide by zero below. For comparison, every channel off by one
    // gives 10 * log10(65025), about 48 dB.
    if (squares == 0.0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / squares);
}

int lit_outside_picture(const RgbImage& frame) {
    const PictureArea area = fitted_area_from_top(frame.width, frame.height);
    int lit = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
                continue;
            const std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
            lit += (p[0] | p[1] | p[2]) != 0;
        }
    return lit;
}

int dark_on_picture_edges(const RgbImage& frame) {
    const PictureArea area = fitted_area_from_top(frame.width, frame.height);
    const int right = area.x + area.width - 1, bottom = area.y + area.height - 1;
    const auto dark = [&frame](int x, int y) {
        const std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
        // The brightest channel decides, so a nearly black pixel counts as dark while a strong
        // single colour does not.
        return std::max({p[0], p[1], p[2]}) < 16 ? 1 : 0;
    };
    int n = 0;
    for (int x = area.x; x <= right; ++x) n += dark(x, area.y) + dark(x, bottom);
    // Leaves out the top and bottom rows, counted above, so that each corner counts once.
    for (int y = area.y + 1; y < bottom; ++y) n += dark(area.x, y) + dark(right, y);
    return n;
}

Box expected_logo_box(int frame_width, int frame_height) {
    const Picture logo = read_bmp(logo_bmp, logo_bmp_size);
    // Starts inside out, so the first lit pixel sets all four sides. The right and bottom sides
    // take x + 1 and y + 1 to stay exclusive.
    int x0 = logo.width, y0 = logo.height, x1 = 0, y1 = 0;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x) {
            const Rgb p = logo.at(x, y);
            if (std::max({p.r, p.g, p.b}) <= 8) continue;  // added onto purple, too faint to see
            x0 = std::min(x0, x), y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
        }
    const PictureArea area = fitted_area_from_top(frame_width, frame_height);
    const double scale = static_cast<double>(area.width) / design_width;
    // In design pixels: the logo is 2 * logo.width wide, and its top lies at 0.02 * 768 = 15.36.
    const double left = (design_width - 2.0 * logo.width) / 2.0, top = 0.02 * design_height;
    return {area.x + (left + 2.0 * x0) * scale, area.y + (top + 2.0 * y0) * scale,
            area.x + (left + 2.0 * x1) * scale, area.y + (top + 2.0 * y1) * scale};
}

Box measured_logo_box(const RgbImage& frame) {
    const PictureArea area = fitted_area_from_top(frame.width, frame.height);
    const Rgb purple{77, 0, 77};
    int x0 = frame.width, y0 = frame.height, x1 = 0, y1 = 0;
    for (int y = area.y; y < area.y + area.height / 5; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
            if (near(Rgb{p[0], p[1], p[2]}, purple, 8)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
        }
    // Any pixel found makes x1 at least 1, so 0 means that none was.
    if (x1 == 0) return {};
    return {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
            static_cast<double>(y1)};
}
