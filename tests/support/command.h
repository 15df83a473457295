#pragma once
// The tests look at the show through real programs (xwininfo, ffprobe, openmpt123, the rig's
// session.sh); this runs one through the shell and keeps what it printed.

#include <string>

// A shell command's standard output, whole; empty when it could not be started.
std::string command_output(const std::string& command);
