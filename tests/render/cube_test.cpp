// The cube's motion and colours, and what it looks like in a real frame.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "base/demo_state.h"
#include "gl_window.h"
#include "render/cube.h"
#include "render/projection.h"
#include "show_frames.h"

namespace {
struct Pose {
    float t;
    float x, y, z;  // degrees
};

class CubeMotion : public testing::TestWithParam<Pose> {};

TEST_P(CubeMotion, AnglesFollowTheTimer) {
    const Pose& p = GetParam();
    prepare_cube();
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

// Each channel is |cos| of the time plus its index in radians plus 0.0005: channel i at t
// is what channel 0 shows i seconds later. Values from a double-precision reckoning.
struct CubeColour {
    float t;
    int index;  // into the 72 channels, RGB per vertex
    float value;
};

TEST(Cube, ColoursCycleWithTheTimerOneRadianApart) {
    const CubeColour cases[] = {
        {0.0f, 0, 0.9999999f},    {0.0f, 1, 0.5398815f},   {0.0f, 35, 0.9034780f},
        {0.0f, 71, 0.3094982f},   {1.0f, 0, 0.5398815f},   {1.0f, 1, 0.4166014f},
        {1.0f, 35, 0.1274678f},   {1.0f, 71, 0.9673774f},  {7.25f, 0, 0.5675126f},
        {7.25f, 1, 0.3862092f},   {7.25f, 35, 0.1603062f}, {7.25f, 71, 0.9584391f},
        {100.0f, 0, 0.8625719f},  {100.0f, 1, 0.8917787f}, {100.0f, 35, 0.9961319f},
        {100.0f, 71, 0.2146169f},
    };
    prepare_cube();
    for (const CubeColour& c : cases) {
        demo_state.time_now = c.t;
        render_cube();
        EXPECT_NEAR(demo_state.cube_colors[c.index], c.value, 2e-5)
            << "t " << c.t << ", channel " << c.index;
    }
    // 0.0005 s short of a quarter turn the first channel is dark.
    demo_state.time_now = 1.5702963f;
    render_cube();
    EXPECT_NEAR(demo_state.cube_colors[0], 0.0f, 2e-5);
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

void look_at_cube() {
    glClearColor(0.3f, 0.0f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    set_perspective_projection(1024, 768);
    gluLookAt(0.0, 0.0, -4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// The mesh as the camera sees it: whichever face is turned towards the eye, it covers the
// same square in the middle of the frame, 1.5 units wide at 3.25 units from the eye, about
// 307 pixels across, and the faces beside it are culled. A face left out of the indices,
// wound the wrong way or made of the wrong vertices leaves its square empty or misplaced;
// another scale or position moves every square.
TEST(Cube, EachFaceTurnedToTheEyeCoversTheSameCentredSquare) {
    struct Turn {
        const char* face;
        float x, y;  // degrees about x, then y
    };
    const Turn turns[] = {{"z = -1", 0, 0},   {"z = 1", 0, 180}, {"x = 1", 0, 90},
                          {"x = -1", 0, -90}, {"y = 1", 90, 0},  {"y = -1", -90, 0}};
    const Rgb white{255, 255, 255};
    prepare_cube();
    Mesh* mesh = demo_state.cube_mesh;
    ASSERT_NE(mesh, nullptr);
    // Unlit, in one flat colour: a frame of the cube leaves its colour array on.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_LIGHTING);
    for (const Turn& turn : turns) {
        look_at_cube();
        mesh->rotation[0] = turn.x;
        mesh->rotation[1] = turn.y;
        glColor3f(1.0f, 1.0f, 1.0f);
        draw_cube(mesh);
        const Frame f = read_frame();
        EXPECT_NEAR(f.count(0, 0, 1024, 768, white, 0), 307 * 307, 2 * 307) << turn.face;
        EXPECT_EQ(f.count(360, 232, 664, 536, white, 0), 304 * 304) << turn.face;
    }
}

void draw_cube_frame(float t) {
    look_at_cube();
    demo_state.time_now = t;
    render_cube();
}

TEST(Cube, FrameShowsALitCubeInTheMiddleWithItsFrontFacesOnly) {
    prepare_cube();
    // At t = 0 only a half turn about z: the face at z = -1 looks straight at the
    // camera, 1.5 units wide and 3.25 from the eye, so about 307 pixels across.
    draw_cube_frame(0.0f);
    const Frame f = read_frame();
    const Rgb purple{77, 0, 77};
    const Rgb centre = f.at(512, 384);
    // Lit from the eye: the face towards the camera is bright (the purple background sums
    // to 154), not the ambient-only darkness of a back face drawn over it.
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
    prepare_cube();
    // Texturing left on by whatever drew before: the cube turns it off all the same.
    glEnable(GL_TEXTURE_2D);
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
