#pragma once
// The capture program from its command line to its exit status: the show's frames at exact
// times and its music, encoded by ffmpeg into OUTPUT.

[[noreturn]] void run_capture(int argc, char** argv);
