// The cube's motion and colours, and what it looks like in a real frame.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "base/demo_state.h"
#include "gl_window.h"
#include "render/cube.h"
#include "render/projection.h"

namespace {
struct Pose {
    float t;
    float x, y, z;  // degrees
};

class CubeMotion : public testing::TestWithParam<Pose> {};

TEST_P(CubeMotion, AnglesFollowTheTimer) {
    const Pose& p = GetParam();
    open_test_window();
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
    demo_state.time_now = p.t;
    render_cube();
    EXPECT_NEAR(demo_state.cube_mesh->rotation[0], p.x, 1e-3);
    EXPECT_NEAR(demo_state.cube_mesh->rotation[1], p.y, 1e-3);
    EXPECT_NEAR(demo_state.cube_mesh->rotation[2], p.z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Poses, CubeMotion,
                         testing::Values(Pose{0.0f, 0.0f, 0.0f, 180.0f},
                                         Pose{2.0f, 89.775f, 302.930f, 12.733f},
                                         Pose{10.0f, 84.420f, -345.213f, 62.394f}));

TEST(Cube, ColoursAtTimeZeroAndTheirRange) {
    open_test_window();
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
    render_cube();
    const float first[6] = {0.99999988f, 0.53988f, 0.41660f, 0.99006f, 0.65326f, 0.28414f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(demo_state.cube_colors[i], first[i], 1e-5) << i;
    EXPECT_FLOAT_EQ(demo_state.cube_colors[0], 0.99999988f);

    for (float t = 0.0f; t < 7.0f; t += 0.37f) {
        demo_state.time_now = t;
        render_cube();
        for (float c : demo_state.cube_colors) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
}

TEST(Cube, MeshHoldsTheTablesAtThreeQuarterScale) {
    Mesh* mesh = build_cube_mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->index_count, 36);
    for (int i = 0; i < 72; ++i) EXPECT_EQ(mesh->vertices[i], cube_vertices[i]);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(mesh->indices[i], cube_indices[i]);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(mesh->scale[a], 0.75f);
        EXPECT_EQ(mesh->position[a], 0.0f);
        EXPECT_EQ(mesh->rotation[a], 0.0f);
    }
}

TEST(Cube, EveryFaceWindsCounterClockwiseSeenFromOutside) {
    for (int tri = 0; tri < 12; ++tri) {
        const float* a = &cube_vertices[cube_indices[tri * 3] * 3];
        const float* b = &cube_vertices[cube_indices[tri * 3 + 1] * 3];
        const float* c = &cube_vertices[cube_indices[tri * 3 + 2] * 3];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
        const float* normal = &cube_normals[cube_indices[tri * 3] * 3];
        EXPECT_GT(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2], 0.0f) << tri;
        // The normal points away from the centre.
        EXPECT_GT(a[0] * normal[0] + a[1] * normal[1] + a[2] * normal[2], 0.0f) << tri;
    }
}

void draw_cube_frame(float t) {
    glClearColor(0.3f, 0.0f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    set_perspective_projection(1024, 768);
    gluLookAt(0.0, 0.0, -4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    demo_state.time_now = t;
    render_cube();
}

TEST(Cube, FrameShowsALitCubeInTheMiddleWithItsFrontFacesOnly) {
    open_test_window();
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
    // At t = 0 only a half turn about z: the face at z = -1 looks straight at the
    // camera, 1.5 units wide and 3.25 from the eye, so about 307 pixels across.
    draw_cube_frame(0.0f);
    const Frame f = read_frame();
    const Rgb purple{77, 0, 77};
    const Rgb centre = f.at(512, 384);
    EXPECT_FALSE(near(centre, purple, 8));
    // Lit from the eye: the face towards the camera is bright, not the ambient-only
    // darkness of a back face drawn over it.
    EXPECT_GT(centre.r + centre.g + centre.b, 300);
    int left = 512, right = 512, top = 384, bottom = 384;
    while (left > 0 && !near(f.at(left - 1, 384), purple, 3)) --left;
    while (right < 1023 && !near(f.at(right + 1, 384), purple, 3)) ++right;
    while (top > 0 && !near(f.at(512, top - 1), purple, 3)) --top;
    while (bottom < 767 && !near(f.at(512, bottom + 1), purple, 3)) ++bottom;
    EXPECT_NEAR(left, 512 - 153, 3);
    EXPECT_NEAR(right, 512 + 153, 3);
    EXPECT_NEAR(top, 384 - 153, 3);
    EXPECT_NEAR(bottom, 384 + 153, 3);
    EXPECT_TRUE(near(f.at(5, 5), purple, 1));

    // With the back faces culled, turning the winding round shows the far faces instead,
    // which the light from the eye cannot reach.
    glFrontFace(GL_CW);
    draw_cube_frame(0.0f);
    const Rgb far_side = read_frame().at(512, 384);
    glFrontFace(GL_CCW);
    EXPECT_LT(far_side.r + far_side.g + far_side.b, centre.r + centre.g + centre.b - 100);
}

TEST(Cube, LeavesLightingOffAndItsColourArrayOn) {
    open_test_window();
    reset_demo_state();
    demo_state.cube_mesh = build_cube_mesh();
    draw_cube_frame(1.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    glDisableClientState(GL_COLOR_ARRAY);
}
}  // namespace
