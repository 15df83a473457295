// The two projections of a frame (perspective for the cube, pixels for everything flat),
// where their picture lies in the framebuffer, and the curtain's bars.
//
// Full screen only gets a 1024 x 768 framebuffer where the screen can switch to that mode
// (Xorg with such a mode). Elsewhere (Xwayland, a panel with one mode, Xvfb) the window
// becomes as large as the screen, and the design area is scaled into the largest centred
// 4:3 rectangle of it, letterboxed or pillarboxed in black like a 4:3 film on a wide
// screen. Only the viewport moves: every coordinate of the drawing stays a design pixel.
#include "render/projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "base/demo_state.h"

// Counter-clockwise on screen once the pixel projection has flipped y.
const float unit_quad_vertices[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
const std::uint16_t unit_quad_indices[6] = {0, 1, 2, 2, 3, 0};

PictureArea fitted_picture(int framebuffer_width, int framebuffer_height, int width, int height) {
    // In integers, rounded to the nearest pixel: 1920 x 1080 gives exactly 1440 x 1080.
    const long fw = framebuffer_width, fh = framebuffer_height;
    PictureArea area{0, 0, framebuffer_width, framebuffer_height};
    if (fw * height <= fh * width)
        area.height = static_cast<int>((2 * fw * height + width) / (2L * width));
    else
        area.width = static_cast<int>((2 * fh * width + height) / (2L * height));
    area.x = (framebuffer_width - area.width) / 2;
    area.y = (framebuffer_height - area.height) / 2;
    return area;
}

PictureArea picture_area(int width, int height) {
    const int fw = demo_state.framebuffer_width, fh = demo_state.framebuffer_height;
    // Windowed, switched full screen and capture all have the design size: the frames
    // stay exactly those drawn from the corner.
    if (fw <= 0 || fh <= 0 || (fw == width && fh == height)) return {0, 0, width, height};
    return fitted_picture(fw, fh, width, height);
}

namespace {
void set_viewport(int width, int height) {
    const PictureArea area = picture_area(width, height);
    glViewport(area.x, area.y, area.width, area.height);
}

void remember_viewport(int width, int height) {
    demo_state.viewport_width = width;
    demo_state.viewport_height = height;
}
}  // namespace

void set_perspective_projection(int width, int height) {
    set_viewport(width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is a float quotient (1.3333334 for the show), not the double 4/3.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    gluPerspective(60.0, aspect, 0.5, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    remember_viewport(width, height);
}

void set_ortho_projection(int width, int height) {
    set_viewport(width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    remember_viewport(width, height);
}

void clear_frame() {
    const PictureArea area = picture_area(design_width, design_height);
    const bool fitted = area.x != 0 || area.y != 0 || area.width != demo_state.framebuffer_width ||
                        area.height != demo_state.framebuffer_height;
    if (demo_state.framebuffer_width <= 0 || !fitted) {
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Black around the picture, the scene's own colour inside it; the scissor then stays on
    // for the frame, so that nothing drawn can reach the black.
    GLfloat scene[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, scene);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(scene[0], scene[1], scene[2], scene[3]);
    glScissor(area.x, area.y, area.width, area.height);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
}

void draw_bar(int width, int height, float y) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad_vertices);
    set_ortho_projection(demo_state.viewport_width, demo_state.viewport_height);
    glLoadIdentity();
    glTranslatef(0.0f, y, 0.0f);
    glScalef(static_cast<float>(width), static_cast<float>(height), 0.0f);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, unit_quad_indices);
    glDisableClientState(GL_VERTEX_ARRAY);
}
