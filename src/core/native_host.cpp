// The native show's side of the seam: GLFW's timer, which counts from GLFW's start, is the
// show's clock, and the show's start uncorks the stream the music waits in (audio/stream.h).
#include "core/native_host.h"

#include <GLFW/glfw3.h>

#include "audio/stream.h"
#include "core/show_host.h"

namespace {
double glfw_frame_time() { return glfwGetTime(); }

// The stream was connected corked, so its first sample is the song's first.
void start_music(double /*first_frame*/) { resume_audio(); }
}  // namespace

const ShowHost native_host = {glfw_frame_time, start_music};
