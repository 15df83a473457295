#pragma once
// The show's clock while capture draws: held at each frame's exact time for the whole frame,
// as capture's host of the timeline (core/show_host.h). The music needs no word from the
// timeline: it is rendered beside the frames from the song's start, its first sample at the
// first frame's time (capture/music_writer.h).
//
// A clock that ran on during the frame would move the cube and the scroller by fractions of
// a pixel that differ from run to run, enough to change pixels in half the frames of two
// otherwise equal runs.

// Makes capture the timeline's host, its clock held at `t` until the next call: every frame
// drawn until then is drawn at that time. The tests draw their frames the same way.
void hold_frame_time(double t);
