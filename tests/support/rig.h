#pragma once
// The tests' one way into the rig (tests/rig/session.sh, and compositor.sh for the Wayland
// desktops): a private desktop in a folder of its own, started under a keeper so that its
// servers end with the test however the test ends (kept_rig.h), and the one reader of what
// the rig writes into DIR/env (DISPLAY=..., PULSE_SERVER=..., and on a Wayland desktop the
// session's XDG_SESSION_TYPE, WAYLAND_DISPLAY and XDG_RUNTIME_DIR, one a line).

#include <map>
#include <string>

#include "kept_rig.h"

struct Rig {
    std::string dir;
    std::string script;                      // the rig script that started it and stops it
    std::map<std::string, std::string> env;  // DIR/env as the script wrote it
    KeptRig kept;
};

// `SCRIPT up DIR OPTIONS` (options as the script takes them: "--size 800x600", "--no-x",
// "--wm i3") in a new folder under /tmp, under a keeper; SCRIPT is session.sh unless
// given. Call it from the thread that runs the test (kept_rig.h says why). Its env is empty
// when the rig did not come up.
Rig start_rig(const std::string& options, const std::string& script = "");
// `SCRIPT down DIR`, then the keeper ended and the folder removed. False when down found
// the rig's programs still running or the screen left in another mode than it started in;
// down says which on standard error.
bool stop_rig(Rig& rig);
// One of the rig's values ("DISPLAY", "PULSE_SERVER"), empty when it has none.
std::string rig_value(const Rig& rig, const std::string& name);

// DIR/env of any rig, the shared session's among them, as name and value.
std::map<std::string, std::string> read_rig_env(const std::string& dir);
// Exports the values of the session the ctest fixture started (tests/CMakeLists.txt), so
// that GLFW and libpulse find our own Xvfb and sound server. False when it has not been
// started: run by hand, a test takes DISPLAY and PULSE_SERVER from the caller.
bool load_shared_rig_env();
