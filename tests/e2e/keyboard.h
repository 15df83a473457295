#pragma once
// Keys as a keyboard gives them: xdotool without --window goes through XTEST, so the
// X server delivers each event to the focused window like any real key press, and
// holding a key down makes the server's autorepeat fire.

#include <sys/types.h>

#include <string>
#include <vector>

#include "desktop.h"

// Gives the window the input focus, waiting until the server reports it.
void focus_window(const Desktop& desktop, const std::string& window);
// Presses and releases each chord in turn: "Escape", "shift+Escape", "F11 F11".
void press_keys(const Desktop& desktop, const std::string& chords);
void key_down(const Desktop& desktop, const std::string& key);
void key_up(const Desktop& desktop, const std::string& key);

// xev listening to one window: every key and structure event the window gets, as xev
// prints them.
class EventLog {
public:
    EventLog(const Desktop& desktop, const std::string& window);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    // Every event so far, one xev paragraph each, in the order they came.
    std::vector<std::string> events() const;
    // How many events of `type` ("KeyPress", "ConfigureNotify") mention `detail`.
    int count(const std::string& type, const std::string& detail = "") const;
    // Waits until count(type, detail) reaches `at_least`; false after `seconds`.
    bool wait_for(const std::string& type, const std::string& detail, int at_least = 1,
                  double seconds = kGiveUpAfter) const;

private:
    std::string file_;
    pid_t pid_ = -1;
};
