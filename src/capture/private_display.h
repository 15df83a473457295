#pragma once
// An X server of capture's own (Xvfb) for machines without a display: started when DISPLAY
// is unset or empty, and stopped before capture ends, however it ends.

#include <string>

// Starts Xvfb on a free display number and points DISPLAY at it; false with a message.
bool start_private_display(std::string* error);
// Stops it, if one was started; safe to call more than once.
void stop_private_display();
