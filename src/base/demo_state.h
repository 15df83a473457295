#pragma once
// What every part of the show shares, included from below by core/, render/ and audio/:
// the fixed design area and DemoState, the one mutable record of the picture side.
//
// DemoState is zero at process start but for the two starting values written below. Its
// single instance, demo_state, is defined with the timeline (core/timeline.cpp), which every
// host runs. Every field is written and read on the main thread only: GLFW (natively), the
// OpenGL context, the timeline and the key callback all live there. The audio thread never touches
// it; its own record is AudioOutput (audio/stream.h).

// The fixed area the show is designed in: the window's content size, and every coordinate
// of the drawing. A framebuffer of another size (full screen without a mode switch) shows
// this area scaled to fit, centred, black around it.
inline constexpr int design_width = 1024;
inline constexpr int design_height = 768;

struct GLFWwindow;
struct Texture;
struct Mesh;

struct DemoState {
    // The window, set during start-up. The monitor and its video mode are not kept: they are
    // asked of GLFW each time full screen or centring needs them (core/input.h), since a
    // monitor can be unplugged while the show runs.
    GLFWwindow* window;
    // Flipped by F11. Should GLFW have taken the window out of full screen because its
    // monitor went away, the next F11 clears it first.
    bool fullscreen;
    // The tallest frame the window manager has put above the window's content, in pixels.
    int frame_top;
    // Where the show last put the window's content back from full screen, and until when
    // (CLOCK_MONOTONIC, microseconds) and how many times more it puts it there again should
    // the window manager shift it, or shorten it, by the frame's height on its own
    // (core/input.cpp).
    int placed_x;
    int placed_y;
    long long keep_placed_until_us;
    int puts_back_left;
    Texture* logo_texture;
    Mesh* cube_mesh;

    // Timeline.
    float time_now;
    float time_prev;
    float time_delta;
    int active_scene = -1;  // -1 until the first frame; 0 is the only scene
    bool curtain_on;
    float curtain_start;  // 0 means no curtain is running
    float curtain_height;
    bool logo_on;
    bool cube_on;

    // Size given to the latest projection set-up.
    int viewport_width;
    int viewport_height;
    // The window's framebuffer in pixels, from GLFW's word that it changed (core/input.h);
    // zero until then, which stands for the design size the window is made with. Any other
    // size gets the picture fitted into it (render/projection.h).
    int framebuffer_width;
    int framebuffer_height;

    // Cube colours of the current frame, RGB per vertex.
    float cube_colors[72];

    // Bitmap font and scroller.
    Texture* font_texture;  // made on the first glyph drawn
    const unsigned char* scroll_text;
    int scroll_text_length;
    float scroll_x;
    float scroll_y;
    float scroll_speed = 270.0f;  // pixels per second, never changed
    float scroll_colors[12];      // four corners, RGB
    float pen_x;
    float pen_y;
};

extern DemoState demo_state;
