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

// The unit square moved to (x, y) and stretched to width x height under the current
// projection, with the vertex array already set up.
void fill_rectangle(float x, float y, float width, float height) {
    glLoadIdentity();
    glTranslatef(x, y, 0.0f);
    glScalef(width, height, 0.0f);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, unit_quad_indices);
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int fw = demo_state.framebuffer_width, fh = demo_state.framebuffer_height;
    const PictureArea area = picture_area(design_width, design_height);
    if (fw <= 0 || (area.width == fw && area.height == fh)) return;
    // Black bars on the two sides the picture leaves, drawn in the framebuffer's own pixels,
    // y down as in the pixel projection, so that the unit square stays a front face. The
    // picture's projections then set its viewport, to which every triangle of the frame is
    // clipped: nothing drawn afterwards reaches the bars.
    glViewport(0, 0, fw, fh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, fw, fh, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(0.0f, 0.0f, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad_vertices);
    const auto black = [](int x, int y, int width, int height) {
        fill_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                       static_cast<float>(height));
    };
    const int right = area.x + area.width;
    const int top = fh - area.y - area.height, bottom = fh - area.y;
    if (area.height == fh) {  // pillarbox
        black(0, 0, area.x, fh);
        black(right, 0, fw - right, fh);
    } else {  // letterbox
        black(0, 0, fw, top);
        black(0, bottom, fw, fh - bottom);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_bar(int width, int height, float y) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad_vertices);
    set_ortho_projection(demo_state.viewport_width, demo_state.viewport_height);
    fill_rectangle(0.0f, y, static_cast<float>(width), static_cast<float>(height));
    glDisableClientState(GL_VERTEX_ARRAY);
}
