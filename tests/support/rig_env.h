#pragma once
// The private desktop the ctest fixture started (tests/rig/session.sh).

// Exports DISPLAY and PULSE_SERVER of the shared session, so GLFW and libpulse find
// our own Xvfb and sound server. Returns false when the session has not been started.
bool load_rig_env();
