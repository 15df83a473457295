#pragma once
// One show on one private desktop, given back whatever way the test ends: a failed
// assertion must not leave an Xvfb, a sound server or the show itself behind.

#include <string>

#include "desktop.h"

class ShowRun {
public:
    // Starts a desktop with the rig script's options (session.sh's unless another is
    // named) and, unless told to wait, the show on it.
    explicit ShowRun(const std::string& desktop_options = "", bool launch_now = true,
                     const std::string& rig = RIG_SESSION);
    ~ShowRun();
    ShowRun(const ShowRun&) = delete;
    ShowRun& operator=(const ShowRun&) = delete;

    const Desktop& desktop() const { return desktop_; }
    const ShowProcess& show() const { return show_; }
    // The show's window once it is mapped and the frame loop draws into it; empty when
    // none appeared or nothing was drawn.
    const std::string& window();
    // Starts the show, ending one that still runs; `how` as launch_show takes it.
    void launch(const ShowLaunch& how = {});
    bool running() const;

private:
    Desktop desktop_;
    ShowProcess show_;
    std::string window_;
    bool window_looked_for_ = false;
};
