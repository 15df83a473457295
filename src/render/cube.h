#pragma once
// The rotating cube: its tables, the indexed mesh built from them, and its frame block.

#include <cstdint>

struct Mesh {
    float* vertices;         // owned, 3 floats per vertex
    std::uint16_t* indices;  // owned, 3 per triangle
    int index_count;
    float position[3];
    float rotation[3];  // degrees about x, y, z
    float scale[3];
};

extern const float cube_vertices[72];
extern const float cube_normals[72];
extern const std::uint16_t cube_indices[36];

Mesh* build_cube_mesh();           // none when memory runs out, leaving nothing allocated
void draw_cube(const Mesh* mesh);  // multiplies the mesh transform onto the modelview
void render_cube();                // the cube block of a frame, for time_now
