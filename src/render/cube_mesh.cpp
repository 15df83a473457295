#include <cstdlib>
#include <cstring>

#include "render/mesh.h"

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
