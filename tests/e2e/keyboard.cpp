/*
 * Sends keys to a test desktop through xdotool and reads back what a window received from the text
 * xev writes to a file. An EventLog starts xev in the background and stops it when destroyed; in
 * between, each query parses the whole file again, so counts cover everything since the log began.
 */
#include "keyboard.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

void focus_window(const Desktop& desktop, const std::string& window) {
    run_on(desktop, "xdotool windowfocus --sync " + window);
}

void press_keys(const Desktop& desktop, const std::string& chords) {
    run_on(desktop, "xdotool key " + chords);
}

void key_down(const Desktop& desktop, const std::string& key) {
    run_on(desktop, "xdotool keydown " + key);
}

void key_up(const Desktop& desktop, const std::string& key) {
    run_on(desktop, "xdotool keyup " + key);
}

EventLog::EventLog(const Desktop& desktop, const std::string& window)
    : file_(desktop.dir + "/xev-" + window + ".txt") {
    // Its output goes to a file, so the shell that starts it does not wait for it.
    const std::string pid =
        run_on(desktop, "xev -id " + window + " -event keyboard -event structure >" + file_ +
                            " 2>/dev/null & echo $!");
    pid_ = std::atoi(pid.c_str());
}

EventLog::~EventLog() {
    // An unparsable process id becomes 0, and kill with 0 would signal the test's own process
    // group.
    if (pid_ > 0) kill(pid_, SIGTERM);
}

std::vector<std::string> EventLog::events() const {
    std::ifstream f(file_);
    std::vector<std::string> events;
    std::string event;
    for (std::string line; std::getline(f, line);) {
        if (!line.empty()) {
            event += line + "\n";
        } else if (!event.empty()) {
            // A blank line completes an event; further blank lines add nothing, as the text is
            // empty by then.
            events.push_back(event);
            event.clear();
        }
    }
    // The last paragraph may still be being written: only finished ones count.
    return events;
}

int EventLog::count(const std::string& type, const std::string& detail) const {
    int n = 0;
    // The type must open the paragraph, while an empty detail matches every event of that type.
    for (const std::string& e : events())
        n += e.rfind(type + " event", 0) == 0 && e.find(detail) != std::string::npos;
    return n;
}

bool EventLog::wait_for(const std::string& type, const std::string& detail, int at_least,
                        double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Earlier events count too: after two matches, waiting for one more takes `at_least` 3.
    while (count(type, detail) < at_least) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
