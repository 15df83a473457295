#pragma once
// The curtain as the real show drew it, frame by frame (drawn_frames.h), held against its
// design on the show's own clock: e seconds after the first frame each bar is
// round(384 sin e) rows deep, top and bottom, in the colour (sin a, 0, cos a) for
// a = depth / 384; the bars close over black, and once they have met (or the first frame
// past their meeting has made the switch) they open on the purple main scene, until the
// curtain ends at pi.

#include <string>
#include <vector>

#include "drawn_frames.h"

struct CurtainVerdict {
    int closing = 0;    // frames with both bars three rows deep or more, black between them
    int opening = 0;    // frames with both bars apart and the main scene between them
    int ended = 0;      // frames past the curtain's end, no bar left
    std::string fault;  // the first frame unlike the design; empty when none was
};
// Judges every frame that came with its rows.
CurtainVerdict judge_curtain(const std::vector<DrawnFrame>& frames);
