// The primary monitor's video mode in full screen: switched before full screen is asked for,
// and given back with room on the X screen for it.
//
// GLFW asks the window manager for full screen first and switches the mode after. GNOME's
// mutter fills the monitor in its old mode at once, and when the switch reaches it, now and
// then moves the full-screen window onto another monitor. So the mode is switched here first,
// as GLFW would switch it (its 1024 x 768 mode of the highest refresh rate), and GLFW, finding
// the monitor in that mode already, switches nothing; the mode is then given back here too.
// Where the monitor has no 1024 x 768 mode, GLFW picks the nearest and switches it itself.
// Every call below goes to the X display GLFW opened; with none (GLFW on another window
// system) there is no mode of ours to switch, and GLFW's own full screen is all there is.
//
// Switching the mode of one monitor leaves the X screen its size, but any later change made
// with xrandr (another monitor's mode changed or switched off, as a laptop's panel is when its
// lid closes) shrinks the screen to fit the monitors as they are then, the full-screen one in
// its small mode among them. The monitor's own mode asked back within that screen is refused
// (an error the show ignores), and the monitor would be left in the full-screen mode for good,
// however often F11 is pressed. So the screen is made big enough first, as xrandr would.
#include "core/full_screen_mode.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "base/demo_state.h"

namespace {
struct ModeSize {
    int width;
    int height;
};
ModeSize before_full_screen, in_full_screen;

// The mode switched here, on which monitor's CRTC, and the one to give back; no CRTC when
// nothing was switched here.
struct SwitchedMode {
    RRCrtc crtc;
    RRMode own;
    RRMode full;
};
SwitchedMode switched;

ModeSize mode_size(GLFWmonitor* monitor) {
    const GLFWvidmode* const mode = glfwGetVideoMode(monitor);
    return mode ? ModeSize{mode->width, mode->height} : ModeSize{};
}

// The design-sized mode of the monitor's output that GLFW would choose: not interlaced, of the
// highest refresh rate; None when it has none.
RRMode design_mode(const XRRScreenResources* resources, const XRROutputInfo* output) {
    RRMode best = None;
    double best_rate = 0.0;
    for (int i = 0; i < output->nmode; ++i)
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id != output->modes[i] || mode.width != design_width ||
                mode.height != design_height || (mode.modeFlags & RR_Interlace))
                continue;
            const double rate = static_cast<double>(mode.dotClock) / (mode.hTotal * mode.vTotal);
            if (rate > best_rate) {
                best = mode.id;
                best_rate = rate;
            }
        }
    return best;
}

// The CRTC set to `mode`, where it is and as it is turned, with the outputs it drives.
void set_crtc_mode(Display* display, XRRScreenResources* resources, RRCrtc crtc,
                   const XRRCrtcInfo* now, RRMode mode) {
    XRRSetCrtcConfig(display, resources, crtc, CurrentTime, now->x, now->y, mode, now->rotation,
                     now->outputs, now->noutput);
}
}  // namespace

void switch_mode_for_full_screen(GLFWmonitor* monitor) {
    before_full_screen = mode_size(monitor);
    Display* const display = glfwGetX11Display();
    if (!display) return;
    XRRScreenResources* const resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return;
    const RRCrtc crtc = glfwGetX11Adapter(monitor);
    // A mode switched here before and not given back (GLFW took the window out of full screen
    // itself, on a change of the monitors) is still to be given back, on that monitor alone.
    if (switched.crtc != crtc) switched.crtc = None;
    XRRCrtcInfo* const now = XRRGetCrtcInfo(display, resources, crtc);
    XRROutputInfo* const output = XRRGetOutputInfo(display, resources, glfwGetX11Monitor(monitor));
    // A monitor turned on its side is left to GLFW, which swaps its modes' sides.
    if (now && output && (now->rotation & (RR_Rotate_90 | RR_Rotate_270)) == 0) {
        const RRMode full = design_mode(resources, output);
        if (full != None && full != now->mode) {
            set_crtc_mode(display, resources, crtc, now, full);
            switched = {crtc, now->mode, full};
        }
    }
    // Each is one block from Xlib's allocator, as XRRFree* would free it.
    XFree(output);
    XFree(now);
    XFree(resources);
}

void note_mode_in_full_screen(GLFWmonitor* monitor) { in_full_screen = mode_size(monitor); }

void make_room_for_mode_before_full_screen(GLFWmonitor* monitor) {
    if (!monitor) return;
    // A monitor whose own mode was changed from outside keeps the mode it was given.
    const ModeSize now = mode_size(monitor);
    if (now.width != in_full_screen.width || now.height != in_full_screen.height) return;
    int x = 0, y = 0;
    glfwGetMonitorPos(monitor, &x, &y);
    Display* const display = glfwGetX11Display();
    if (!display) return;
    const Window root = DefaultRootWindow(display);
    Window unused_root;
    int unused_x, unused_y;
    unsigned width = 0, height = 0, unused_border, unused_depth;
    XGetGeometry(display, root, &unused_root, &unused_x, &unused_y, &width, &height, &unused_border,
                 &unused_depth);
    const int room_width = std::max<int>(width, x + before_full_screen.width);
    const int room_height = std::max<int>(height, y + before_full_screen.height);
    if (room_width == static_cast<int>(width) && room_height == static_cast<int>(height)) return;
    // At the screen's own density, as xrandr keeps it.
    const int screen = DefaultScreen(display);
    XRRSetScreenSize(
        display, root, room_width, room_height,
        DisplayWidthMM(display, screen) * room_width / DisplayWidth(display, screen),
        DisplayHeightMM(display, screen) * room_height / DisplayHeight(display, screen));
}

void give_back_mode_switched_here() {
    if (switched.crtc == None) return;
    Display* const display = glfwGetX11Display();
    if (!display) return;
    XRRScreenResources* const resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return;
    XRRCrtcInfo* const now = XRRGetCrtcInfo(display, resources, switched.crtc);
    if (now && now->mode == switched.full)
        set_crtc_mode(display, resources, switched.crtc, now, switched.own);
    switched.crtc = None;
    XFree(now);
    XFree(resources);
}
