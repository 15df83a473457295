// The two projections of a frame (perspective for the cube, pixels for everything flat)
// and the curtain's bars.
#include "render/projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "base/demo_state.h"

// Counter-clockwise on screen once the pixel projection has flipped y.
const float unit_quad_vertices[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
const std::uint16_t unit_quad_indices[6] = {0, 1, 2, 2, 3, 0};

namespace {
void remember_viewport(int width, int height) {
    demo_state.viewport_width = width;
    demo_state.viewport_height = height;
}
}  // namespace

void set_perspective_projection(int width, int height) {
    glViewport(0, 0, width, height);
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
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    remember_viewport(width, height);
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
