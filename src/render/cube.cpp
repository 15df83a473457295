// The rotating cube: the constant tables it is made of, the mesh built from them once at
// start-up, and its block of every frame of the main scene.
#include "render/cube.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/demo_state.h"

// Four vertices per face so each face carries its own normal.
// clang-format off
const float cube_vertices[72] = {
    -1, -1,  1,   1, -1,  1,   1,  1,  1,  -1,  1,  1,  // z = 1
    -1, -1, -1,   1, -1, -1,   1,  1, -1,  -1,  1, -1,  // z = -1
    -1, -1, -1,   1, -1, -1,   1, -1,  1,  -1, -1,  1,  // y = -1
    -1,  1,  1,   1,  1,  1,   1,  1, -1,  -1,  1, -1,  // y = 1
    -1, -1, -1,  -1, -1,  1,  -1,  1,  1,  -1,  1, -1,  // x = -1
     1, -1,  1,   1, -1, -1,   1,  1, -1,   1,  1,  1,  // x = 1
};

const float cube_normals[72] = {
     0,  0,  1,   0,  0,  1,   0,  0,  1,   0,  0,  1,
     0,  0, -1,   0,  0, -1,   0,  0, -1,   0,  0, -1,
     0, -1,  0,   0, -1,  0,   0, -1,  0,   0, -1,  0,
     0,  1,  0,   0,  1,  0,   0,  1,  0,   0,  1,  0,
    -1,  0,  0,  -1,  0,  0,  -1,  0,  0,  -1,  0,  0,
     1,  0,  0,   1,  0,  0,   1,  0,  0,   1,  0,  0,
};

// Counter-clockwise seen from outside; the z = -1 face is listed in reverse for that.
const std::uint16_t cube_indices[36] = {
     0,  1,  2,   2,  3,  0,
     5,  4,  7,   7,  6,  5,
     8,  9, 10,  10, 11,  8,
    12, 13, 14,  14, 15, 12,
    16, 17, 18,  18, 19, 16,
    20, 21, 22,  22, 23, 20,
};
// clang-format on

Mesh* build_cube_mesh() {
    Mesh* mesh = static_cast<Mesh*>(std::calloc(1, sizeof(Mesh)));
    if (!mesh) return nullptr;
    mesh->vertices = static_cast<float*>(std::malloc(sizeof cube_vertices));
    mesh->indices = static_cast<std::uint16_t*>(std::malloc(sizeof cube_indices));
    if (!mesh->vertices || !mesh->indices) {
        std::free(mesh->vertices);
        std::free(mesh->indices);
        std::free(mesh);
        return nullptr;
    }
    std::memcpy(mesh->vertices, cube_vertices, sizeof cube_vertices);
    std::memcpy(mesh->indices, cube_indices, sizeof cube_indices);
    mesh->index_count = 36;
    // Edges of 1.5 units: the cube fills the middle of the frame from four units away.
    mesh->scale[0] = mesh->scale[1] = mesh->scale[2] = 0.75f;
    return mesh;
}

void draw_cube(const Mesh* mesh) {
    glTranslatef(mesh->position[0], mesh->position[1], mesh->position[2]);
    glRotatef(mesh->rotation[0], 1.0f, 0.0f, 0.0f);
    glRotatef(mesh->rotation[1], 0.0f, 1.0f, 0.0f);
    glRotatef(mesh->rotation[2], 0.0f, 0.0f, 1.0f);
    glScalef(mesh->scale[0], mesh->scale[1], mesh->scale[2]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh->vertices);
    glNormalPointer(GL_FLOAT, 0, cube_normals);
    glDrawElements(GL_TRIANGLES, mesh->index_count, GL_UNSIGNED_SHORT, mesh->indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void render_cube() {
    const float t = demo_state.time_now;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_COLOR_ARRAY);
    // Light 0 and the material keep OpenGL's defaults; the vertex colours drive both
    // ambient and diffuse terms, so the cube cycles colour and is still shaded.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);

    Mesh* cube = demo_state.cube_mesh;
    cube->rotation[0] = 90.0f * std::sin(0.75f * t);
    cube->rotation[1] = 360.0f * std::sin(0.5f * t);
    cube->rotation[2] = 180.0f * std::cos(0.75f * t);
    // Neighbouring channels are one radian apart, which spreads the hues over the cube.
    const float phase = t + 0.0005f;
    for (int i = 0; i < 72; ++i)
        demo_state.cube_colors[i] = std::fabs(std::cos(static_cast<float>(i) + phase));
    glColorPointer(3, GL_FLOAT, 0, demo_state.cube_colors);
    draw_cube(cube);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}
