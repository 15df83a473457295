#pragma once
// Where a capture is written: a temporary name beside OUTPUT while it is made, renamed onto
// OUTPUT only once it is complete, so that OUTPUT is never a damaged file.
//
// Each hidden name beside OUTPUT (the temporary, the spans' work directory) is locked
// (flock) for as long as the capture that made it runs, which the kernel ends however the
// capture ends, SIGKILL and the OOM killer included. A capture to OUTPUT first removes what
// is left beside it of captures to the same OUTPUT whose lock it can take: those no longer
// run. A lock it cannot take is a capture to OUTPUT still running, and it refuses to start.

#include <string>

#include "capture/capture_options.h"

struct CaptureOutput {
    OutputKind kind;
    std::string path;       // OUTPUT as given, without a trailing slash
    std::string temp_path;  // beside it: a file, or a directory for frames and music
    std::string work_path;  // beside it too, for a capture in spans: their files and music
    int temp_lock = -1;     // descriptors holding the lock on each
    int work_lock = -1;
};

// Checks that OUTPUT can be made and that no other capture is writing it, removes what
// earlier captures to it that no longer run left beside it, and makes its temporary; false
// with a message otherwise.
bool prepare_output(const std::string& output, OutputKind kind, CaptureOutput* out,
                    std::string* error);
// OUTPUT as the user names it: a directory with its slash.
std::string output_as_given(const CaptureOutput& out);
// The temporary becomes OUTPUT (replacing a file, or an empty directory, of that name).
bool commit_output(CaptureOutput* out, std::string* error);
// `message` (ffmpeg's or a span's words) with every mention of `part` (a temporary, a
// span's file) made one of `output`, which is the name the user knows.
std::string said_of_output(std::string message, const std::string& part, const std::string& output);
// Makes the directory for the parts of a capture in spans; false with a message otherwise.
bool make_work_directory(CaptureOutput* out, std::string* error);
// Removes it and what is in it, once the parts are joined. Safe to repeat.
void remove_work_directory(CaptureOutput* out);
// Removes the temporary, the work directory and what is in them; nothing is left of an
// unfinished capture.
void discard_output(CaptureOutput* out);
