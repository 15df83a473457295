// The part of OpenGL 1.1 and GLU that the show draws with, written over WebGL 1, so that the
// show's own drawing code (render/, core/timeline.cpp) runs in a browser unchanged. A frame's
// drawing is recorded and then drawn at once, as sokol_gl and rlgl batch theirs.
//
// Under the hood, what each call costs:
// - matrix calls (glTranslatef, glRotatef, gluLookAt, glPushMatrix, ...): a 4 x 4 product or
//   copy in memory; no WebGL call;
// - state calls (glEnable, glDisable, glBlendFunc, glCullFace, glFrontFace, glViewport,
//   glBindTexture, glClearColor, glColor3f, the client arrays): a store into the state the
//   next draw records; no WebGL call;
// - glDrawElements: each vertex its indices reach is transformed into clip space, lit and
//   appended to the frame's vertex array (40 bytes: position, final colour, texture
//   coordinate), its indices to the frame's index array; a draw whose state is that of the
//   draw before it (every glyph of the scroller, the curtain's two bars) lengthens that draw,
//   any other records a new one; no WebGL call;
// - glClear: a recorded clear; no WebGL call;
// - flush_fixed_function(), once a frame: one bufferData for the frame's vertices and one for
//   its indices, then for each recorded clear or draw only the state calls whose value differs
//   from what WebGL already has, and one clear or drawElements. There are no uniforms: the
//   shader takes each vertex as it stands. A main-scene frame is three draws (the cube, the
//   glyphs, the logo), each after a texture bind and at most a blending switch;
// - texture calls (glGenTextures, glTexParameteri, glTexImage2D, glPixelStorei): one WebGL
//   call each, and a bind where the texture is not WebGL's bound one; what was recorded
//   before them is drawn first, so that no draw reads a texture changed after it.
// The frame's arrays hold 2048 vertices, 4096 indices and 64 draws and clears; a frame that
// fills them is drawn in parts, as correctly.
//
// Covered, as OpenGL 1.1 defines it:
// - the modelview and projection matrix stacks: glMatrixMode, glLoadIdentity, glPushMatrix,
//   glPopMatrix, glTranslatef, glRotatef, glScalef, glOrtho, glMultMatrixf, and GLU's
//   gluPerspective and gluLookAt, both of which multiply the current matrix;
// - client arrays of floats, tightly packed, each with a pointer of its own (vertex, normal,
//   colour, texture coordinate), read at each glDrawElements of triangles with 16-bit
//   indices; glColor3f as the current colour where no colour array is enabled;
// - per-vertex lighting by light 0 at its default values (white, directional, from the eye)
//   with the default light model and material, GL_COLOR_MATERIAL for ambient and diffuse,
//   normals transformed by the inverse transpose of the modelview matrix and renormalised
//   only under GL_NORMALIZE, the lit colour clamped to 0..1;
// - one 2D texture in GL_MODULATE (untextured draws use a white texel); GL_CLAMP, which WebGL
//   refuses, becomes GL_CLAMP_TO_EDGE, which with nearest filtering and no mipmaps also keeps
//   textures of any size complete; RGB and RGBA pictures of unsigned bytes;
// - blending, culling, the viewport, clearing, texture objects.
// Left out: immediate mode (glBegin/glEnd), display lists, other lights and any glLight,
// glMaterial or glLightModel call, specular highlights (the default material has none),
// two-sided lighting, fog, texture environments other than modulate, texture coordinate
// generation and the texture matrix, strides and types other than packed floats, other
// primitives than triangles, depth, alpha and stencil tests, and glGet. The show uses none of
// them. A GL function not defined here does not link (the page is linked without emscripten's
// own GL library); an enum or a value this file does not draw, and a matrix stack pushed past
// its depth or popped empty, are reported once (report_fault) and the call left undone.
#include "web/fixed_function.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct Matrix {
    float m[16];  // column-major, as OpenGL keeps it
};

// Depths OpenGL 1.1 guarantees at least; the show's modelview stack is three deep at most.
constexpr int modelview_depth = 32;
constexpr int projection_depth = 2;

struct ClientArray {
    bool enabled;
    int size;  // components a vertex
    const float* pointer;
};
enum Array { vertex_array, normal_array, color_array, texcoord_array, array_count };

// What WebGL draws a recorded draw with: every field is an int, so two states compare as
// bytes. A texture of 0 is the white texel.
struct DrawState {
    int texture;
    int blend, blend_source, blend_destination;
    int cull, cull_face, front_face;
    int viewport[4];
};

// One vertex as the shader reads it, in the layout webgl_start gives WebGL.
struct Vertex {
    float position[4];  // clip space
    float color[4];
    float texcoord[2];
};
static_assert(sizeof(Vertex) == 40);

enum CommandKind { draw_command, clear_command };
struct Command {
    CommandKind kind;
    DrawState state;       // a draw's
    int first_index;       // a draw's, into the frame's indices
    int index_count;       // a draw's
    GLbitfield mask;       // a clear's
    float clear_color[4];  // a clear's
};

// Room for a frame of the show many times over.
constexpr int max_vertices = 2048;
constexpr int max_indices = 4096;
constexpr int max_commands = 64;

struct FixedFunction {
    Matrix modelview[modelview_depth];
    Matrix projection[projection_depth];
    int modelview_top;
    int projection_top;
    GLenum matrix_mode;

    bool lighting;
    bool light0;
    bool color_material;
    bool normalize;
    bool texturing;

    ClientArray arrays[array_count];
    float color[4];
    DrawState state;  // the next draw's
    float clear_color[4];
    int unpack_alignment;

    // The frame recorded so far.
    Vertex vertices[max_vertices];
    std::uint16_t indices[max_indices];
    Command commands[max_commands];
    int vertex_count, index_count, command_count;

    DrawState applied;  // what WebGL has; -1 where unknown
    float applied_clear_color[4];
    bool reported;
};

FixedFunction gl;

// The WebGL side: the context on the page's canvas, one program, one vertex buffer with the
// layout of Vertex, one index buffer, the white texel, and texture names as OpenGL 1.1 has
// them. Everything here is one WebGL call but for the start.
// clang-format off
EM_JS(int, webgl_start, (), {
    var canvas = document.getElementById("canvas");
    // The picture as the native framebuffer has it: opaque, no depth, no multisampling.
    var g = canvas && canvas.getContext("webgl", {alpha: false, depth: false, stencil: false,
                                                  antialias: false});
    if (!g) return 0;
    var shader = function(type, source) {
        var s = g.createShader(type);
        g.shaderSource(s, source);
        g.compileShader(s);
        g.attachShader(program, s);
    };
    var program = g.createProgram();
    shader(g.VERTEX_SHADER, "attribute vec4 p;attribute vec4 c;attribute vec2 t;" +
                            "varying vec4 k;varying vec2 u;" +
                            "void main(){gl_Position=p;k=c;u=t;}");
    shader(g.FRAGMENT_SHADER, "precision highp float;uniform sampler2D s;" +
                              "varying vec4 k;varying vec2 u;" +
                              "void main(){gl_FragColor=texture2D(s,u)*k;}");
    g.bindAttribLocation(program, 0, "p");
    g.bindAttribLocation(program, 1, "c");
    g.bindAttribLocation(program, 2, "t");
    g.linkProgram(program);
    if (!g.getProgramParameter(program, g.LINK_STATUS)) return 0;
    g.useProgram(program);
    g.bindBuffer(g.ARRAY_BUFFER, g.createBuffer());
    g.bindBuffer(g.ELEMENT_ARRAY_BUFFER, g.createBuffer());
    g.vertexAttribPointer(0, 4, g.FLOAT, false, 40, 0);
    g.vertexAttribPointer(1, 4, g.FLOAT, false, 40, 16);
    g.vertexAttribPointer(2, 2, g.FLOAT, false, 40, 32);
    for (var a = 0; a < 3; a++) g.enableVertexAttribArray(a);
    var white = g.createTexture();
    g.bindTexture(g.TEXTURE_2D, white);
    g.texImage2D(g.TEXTURE_2D, 0, g.RGB, 1, 1, 0, g.RGB, g.UNSIGNED_BYTE,
                 new Uint8Array([255, 255, 255]));
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.NEAREST);
    // OpenGL 1.1 drivers such as Mesa's do not dither 8-bit colour; WebGL does by default.
    g.disable(g.DITHER);
    Module.webgl = {gl: g, textures: [white]};
    return 1;
});
EM_JS(void, webgl_upload, (const void* vertices, int vertex_bytes, const void* indices,
                           int index_bytes), {
    var g = Module.webgl.gl;
    g.bufferData(g.ARRAY_BUFFER, HEAPU8.subarray(vertices, vertices + vertex_bytes),
                 g.STREAM_DRAW);
    g.bufferData(g.ELEMENT_ARRAY_BUFFER, HEAPU8.subarray(indices, indices + index_bytes),
                 g.STREAM_DRAW);
});
EM_JS(void, webgl_switch, (GLenum cap, int on), {
    var g = Module.webgl.gl;
    if (on) g.enable(cap); else g.disable(cap);
});
EM_JS(void, webgl_blend_func, (GLenum source, GLenum destination),
      { Module.webgl.gl.blendFunc(source, destination); });
EM_JS(void, webgl_cull_face, (GLenum face), { Module.webgl.gl.cullFace(face); });
EM_JS(void, webgl_front_face, (GLenum mode), { Module.webgl.gl.frontFace(mode); });
EM_JS(void, webgl_viewport, (int x, int y, int width, int height),
      { Module.webgl.gl.viewport(x, y, width, height); });
EM_JS(void, webgl_clear, (GLbitfield mask, const float* rgba, int set_color), {
    var g = Module.webgl.gl;
    var c = HEAPF32.subarray(rgba >> 2, (rgba >> 2) + 4);
    if (set_color) g.clearColor(c[0], c[1], c[2], c[3]);
    g.clear(mask);
});
EM_JS(void, webgl_draw, (int count, int first),
      { var g = Module.webgl.gl; g.drawElements(g.TRIANGLES, count, g.UNSIGNED_SHORT, 2 * first); });
EM_JS(void, webgl_bind_texture, (int name), {
    var g = Module.webgl.gl;
    g.bindTexture(g.TEXTURE_2D, Module.webgl.textures[name]);
});
EM_JS(int, webgl_new_texture, (), {
    var w = Module.webgl;
    w.textures.push(w.gl.createTexture());
    return w.textures.length - 1;
});
EM_JS(void, webgl_tex_parameter, (GLenum name, GLint value),
      { var g = Module.webgl.gl; g.texParameteri(g.TEXTURE_2D, name, value); });
EM_JS(void, webgl_pixel_store, (GLenum name, GLint value),
      { Module.webgl.gl.pixelStorei(name, value); });
EM_JS(void, webgl_tex_image, (GLenum format, int width, int height, const void* pixels,
                              int bytes), {
    var g = Module.webgl.gl;
    g.texImage2D(g.TEXTURE_2D, 0, format, width, height, 0, format, g.UNSIGNED_BYTE,
                 HEAPU8.subarray(pixels, pixels + bytes));
});
// The one error channel: a line on the console and Module.gl_fault, for the page and its
// tests, naming the first call this file could not draw as OpenGL would.
EM_JS(void, webgl_report, (int fault), {
    var what = ["a matrix stack pushed past its depth", "a matrix stack popped empty",
                "a matrix mode", "a glEnable or glDisable switch", "a client array",
                "an array's type, size or stride", "a primitive", "an index type",
                "a glColorMaterial mode", "a texture's format or type",
                "a draw larger than the frame's arrays"][fault];
    Module.gl_fault = what;
    console.error("The page's OpenGL cannot draw " + what + " as OpenGL 1.1 would.");
});

// clang-format on

enum Fault {
    stack_overflow,
    stack_underflow,
    unknown_matrix_mode,
    unknown_switch,
    unknown_client_array,
    unknown_array_format,
    unknown_primitive,
    unknown_index_type,
    unknown_color_material,
    unknown_texture_format,
    draw_too_large,
};

void report_fault(Fault fault) {
    if (gl.reported) return;
    gl.reported = true;
    webgl_report(fault);
}

void set_identity(Matrix& a) {
    std::memset(a.m, 0, sizeof a.m);
    a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1.0f;
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

Matrix& current_matrix() {
    return gl.matrix_mode == GL_PROJECTION ? gl.projection[gl.projection_top]
                                           : gl.modelview[gl.modelview_top];
}

void multiply_current(const Matrix& b) {
    Matrix& top = current_matrix();
    top = product(top, b);
}

// The inverse transpose of the modelview's upper 3 x 3, which carries normals into eye space:
// its columns are the cross products of the other two columns, over the determinant.
void normal_matrix(const Matrix& a, float n[9]) {
    const float* c0 = &a.m[0];
    const float* c1 = &a.m[4];
    const float* c2 = &a.m[8];
    const auto cross = [](const float* u, const float* v, float* out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    cross(c1, c2, &n[0]);
    cross(c2, c0, &n[3]);
    cross(c0, c1, &n[6]);
    const float det = c0[0] * n[0] + c0[1] * n[1] + c0[2] * n[2];
    const float inverse = det != 0.0f ? 1.0f / det : 0.0f;
    for (int i = 0; i < 9; ++i) n[i] *= inverse;
}

ClientArray* client_array(GLenum array) {
    switch (array) {
    case GL_VERTEX_ARRAY:
        return &gl.arrays[vertex_array];
    case GL_NORMAL_ARRAY:
        return &gl.arrays[normal_array];
    case GL_COLOR_ARRAY:
        return &gl.arrays[color_array];
    case GL_TEXTURE_COORD_ARRAY:
        return &gl.arrays[texcoord_array];
    default:
        report_fault(unknown_client_array);
        return nullptr;
    }
}

void set_switch(GLenum cap, bool on) {
    switch (cap) {
    case GL_BLEND:
        gl.state.blend = on;
        return;
    case GL_CULL_FACE:
        gl.state.cull = on;
        return;
    case GL_LIGHTING:
        gl.lighting = on;
        return;
    case GL_LIGHT0:
        gl.light0 = on;
        return;
    case GL_COLOR_MATERIAL:
        gl.color_material = on;
        return;
    case GL_NORMALIZE:
        gl.normalize = on;
        return;
    case GL_TEXTURE_2D:
        gl.texturing = on;
        return;
    default:
        report_fault(unknown_switch);
    }
}

void set_array(Array which, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer,
               int lowest, int highest) {
    ClientArray& array = gl.arrays[which];
    if (type != GL_FLOAT || size < lowest || size > highest ||
        (stride != 0 && stride != static_cast<GLsizei>(size * sizeof(float)))) {
        report_fault(unknown_array_format);
        array.pointer = nullptr;
        return;
    }
    array.size = size;
    array.pointer = static_cast<const float*>(pointer);
}

const float* array_element(Array which, int index) {
    const ClientArray& array = gl.arrays[which];
    return array.enabled && array.pointer ? array.pointer + index * array.size : nullptr;
}

// Vertex `index` of the enabled arrays as the shader takes it: transformed by `mvp`, lit as
// light 0 lights it in eye space (through `normals`, the normal matrix), clamped.
Vertex shade_vertex(int index, const Matrix& mvp, const float normals[9], bool textured) {
    Vertex out;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float* p = array_element(vertex_array, index);
    for (int i = 0; i < gl.arrays[vertex_array].size; ++i) position[i] = p[i];
    for (int row = 0; row < 4; ++row) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += mvp.m[k * 4 + row] * position[k];
        out.position[row] = sum;
    }

    float color[4] = {gl.color[0], gl.color[1], gl.color[2], gl.color[3]};
    if (const float* c = array_element(color_array, index))
        for (int i = 0; i < gl.arrays[color_array].size; ++i) color[i] = c[i];
    if (gl.lighting) {
        // The light model adds 0.2 of the material's ambient; light 0 at its defaults has no
        // ambient of its own and a white diffuse along +z in eye space. Without colour material
        // the material is OpenGL's default grey.
        static const float current_normal[3] = {0.0f, 0.0f, 1.0f};
        const float* n = array_element(normal_array, index);
        if (!n) n = current_normal;
        float eye[3];
        for (int row = 0; row < 3; ++row)
            eye[row] = normals[row] * n[0] + normals[3 + row] * n[1] + normals[6 + row] * n[2];
        // Only the normal's z meets the light.
        float facing = eye[2];
        if (gl.normalize) {
            const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
            if (length > 0.0f) facing /= length;
        }
        if (!gl.light0 || facing < 0.0f) facing = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float ambient = gl.color_material ? color[i] : 0.2f;
            const float diffuse = gl.color_material ? color[i] : 0.8f;
            color[i] = 0.2f * ambient + facing * diffuse;
        }
        if (!gl.color_material) color[3] = 1.0f;
    }
    for (int i = 0; i < 4; ++i)
        out.color[i] = color[i] < 0.0f ? 0.0f : color[i] > 1.0f ? 1.0f : color[i];

    // Without a texture coordinate array, OpenGL's current coordinate: (0, 0).
    const float* t = textured ? array_element(texcoord_array, index) : nullptr;
    out.texcoord[0] = t ? t[0] : 0.0f;
    out.texcoord[1] = t ? t[1] : 0.0f;
    return out;
}

// The recorded frame drawn: only what differs from WebGL's state is set.
void draw_recorded() {
    if (gl.command_count == 0) return;
    webgl_upload(gl.vertices, gl.vertex_count * static_cast<int>(sizeof(Vertex)), gl.indices,
                 gl.index_count * static_cast<int>(sizeof(std::uint16_t)));
    DrawState& now = gl.applied;
    for (int i = 0; i < gl.command_count; ++i) {
        const Command& command = gl.commands[i];
        if (command.kind == clear_command) {
            const bool new_color =
                std::memcmp(gl.applied_clear_color, command.clear_color, sizeof(float[4])) != 0;
            std::memcpy(gl.applied_clear_color, command.clear_color, sizeof(float[4]));
            webgl_clear(command.mask, command.clear_color, new_color);
            continue;
        }
        const DrawState& want = command.state;
        if (want.texture != now.texture) webgl_bind_texture(want.texture);
        if (want.blend != now.blend) webgl_switch(GL_BLEND, want.blend);
        if (want.blend_source != now.blend_source ||
            want.blend_destination != now.blend_destination)
            webgl_blend_func(want.blend_source, want.blend_destination);
        if (want.cull != now.cull) webgl_switch(GL_CULL_FACE, want.cull);
        if (want.cull_face != now.cull_face) webgl_cull_face(want.cull_face);
        if (want.front_face != now.front_face) webgl_front_face(want.front_face);
        if (std::memcmp(want.viewport, now.viewport, sizeof want.viewport) != 0)
            webgl_viewport(want.viewport[0], want.viewport[1], want.viewport[2], want.viewport[3]);
        now = want;
        webgl_draw(command.index_count, command.first_index);
    }
    gl.vertex_count = gl.index_count = gl.command_count = 0;
}

Command* new_command(CommandKind kind) {
    if (gl.command_count == max_commands) draw_recorded();
    Command& command = gl.commands[gl.command_count++];
    command.kind = kind;
    return &command;
}

// The bound texture made WebGL's, for a call that changes it, once what was recorded with
// the texture as it was is drawn.
void bind_texture_now() {
    draw_recorded();
    if (gl.applied.texture != gl.state.texture) {
        webgl_bind_texture(gl.state.texture);
        gl.applied.texture = gl.state.texture;
    }
}

void reset_state() {
    set_identity(gl.modelview[0]);
    set_identity(gl.projection[0]);
    gl.modelview_top = gl.projection_top = 0;
    gl.matrix_mode = GL_MODELVIEW;
    gl.lighting = gl.light0 = gl.color_material = gl.normalize = gl.texturing = false;
    for (ClientArray& array : gl.arrays) array = ClientArray{};
    gl.color[0] = gl.color[1] = gl.color[2] = gl.color[3] = 1.0f;
    gl.state.texture = 0;
    gl.state.blend = gl.state.cull = 0;
    gl.state.blend_source = GL_ONE;
    gl.state.blend_destination = GL_ZERO;
    gl.state.cull_face = GL_BACK;
    gl.state.front_face = GL_CCW;
    gl.vertex_count = gl.index_count = gl.command_count = 0;
}

}  // namespace

bool start_fixed_function() {
    if (!webgl_start()) return false;
    // WebGL's own state after the start: the white texel bound, the rest at its defaults.
    std::memset(&gl.applied, -1, sizeof gl.applied);
    gl.applied.texture = 0;
    gl.applied.blend = gl.applied.cull = 0;
    gl.applied.blend_source = GL_ONE;
    gl.applied.blend_destination = GL_ZERO;
    gl.applied.cull_face = GL_BACK;
    gl.applied.front_face = GL_CCW;
    std::memset(gl.applied_clear_color, 0, sizeof gl.applied_clear_color);
    std::memset(gl.clear_color, 0, sizeof gl.clear_color);
    gl.unpack_alignment = 4;
    reset_state();
    return true;
}

void reset_fixed_function() { reset_state(); }

void flush_fixed_function() { draw_recorded(); }

void glMatrixMode(GLenum mode) {
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION)
        gl.matrix_mode = mode;
    else
        report_fault(unknown_matrix_mode);
}

void glLoadIdentity() { set_identity(current_matrix()); }

void glPushMatrix() {
    const bool projection = gl.matrix_mode == GL_PROJECTION;
    int& top = projection ? gl.projection_top : gl.modelview_top;
    Matrix* stack = projection ? gl.projection : gl.modelview;
    if (top + 1 >= (projection ? projection_depth : modelview_depth)) {
        report_fault(stack_overflow);
        return;
    }
    stack[top + 1] = stack[top];
    ++top;
}

void glPopMatrix() {
    int& top = gl.matrix_mode == GL_PROJECTION ? gl.projection_top : gl.modelview_top;
    if (top == 0) {
        report_fault(stack_underflow);
        return;
    }
    --top;
}

void glMultMatrixf(const GLfloat* m) {
    Matrix b;
    std::memcpy(b.m, m, sizeof b.m);
    multiply_current(b);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    Matrix t;
    set_identity(t);
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    multiply_current(t);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    Matrix s;
    set_identity(s);
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    multiply_current(s);
}

void glRotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * static_cast<float>(M_PI / 180.0);
    const float c = std::cos(radians), s = std::sin(radians), k = 1.0f - c;
    Matrix r;
    set_identity(r);
    r.m[0] = x * x * k + c;
    r.m[1] = y * x * k + z * s;
    r.m[2] = x * z * k - y * s;
    r.m[4] = x * y * k - z * s;
    r.m[5] = y * y * k + c;
    r.m[6] = y * z * k + x * s;
    r.m[8] = x * z * k + y * s;
    r.m[9] = y * z * k - x * s;
    r.m[10] = z * z * k + c;
    multiply_current(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_plane,
             GLdouble far_plane) {
    Matrix o;
    set_identity(o);
    o.m[0] = static_cast<float>(2.0 / (right - left));
    o.m[5] = static_cast<float>(2.0 / (top - bottom));
    o.m[10] = static_cast<float>(-2.0 / (far_plane - near_plane));
    o.m[12] = static_cast<float>(-(right + left) / (right - left));
    o.m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    o.m[14] = static_cast<float>(-(far_plane + near_plane) / (far_plane - near_plane));
    multiply_current(o);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble near_plane, GLdouble far_plane) {
    const double half = fovy / 2.0 * M_PI / 180.0;
    const double cotangent = std::cos(half) / std::sin(half);
    const double depth = far_plane - near_plane;
    Matrix p;
    std::memset(p.m, 0, sizeof p.m);
    p.m[0] = static_cast<float>(cotangent / aspect);
    p.m[5] = static_cast<float>(cotangent);
    p.m[10] = static_cast<float>(-(far_plane + near_plane) / depth);
    p.m[11] = -1.0f;
    p.m[14] = static_cast<float>(-2.0 * near_plane * far_plane / depth);
    multiply_current(p);
}

void gluLookAt(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble centre_x, GLdouble centre_y,
               GLdouble centre_z, GLdouble up_x, GLdouble up_y, GLdouble up_z) {
    const auto normalise = [](float v[3]) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0.0f) return;
        for (int i = 0; i < 3; ++i) v[i] /= length;
    };
    const auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3] = {static_cast<float>(centre_x - eye_x), static_cast<float>(centre_y - eye_y),
                        static_cast<float>(centre_z - eye_z)};
    const float up_given[3] = {static_cast<float>(up_x), static_cast<float>(up_y),
                               static_cast<float>(up_z)};
    normalise(forward);
    float side[3], up[3];
    cross(forward, up_given, side);
    normalise(side);
    cross(side, forward, up);
    // Rows side, up and -forward: the eye's axes become the frame's.
    Matrix view;
    set_identity(view);
    for (int i = 0; i < 3; ++i) {
        view.m[i * 4 + 0] = side[i];
        view.m[i * 4 + 1] = up[i];
        view.m[i * 4 + 2] = -forward[i];
    }
    multiply_current(view);
    glTranslatef(static_cast<float>(-eye_x), static_cast<float>(-eye_y),
                 static_cast<float>(-eye_z));
}

void glEnable(GLenum cap) { set_switch(cap, true); }

void glDisable(GLenum cap) { set_switch(cap, false); }

void glColorMaterial(GLenum face, GLenum mode) {
    // OpenGL's default, the show's one use, is the only one drawn.
    if (face != GL_FRONT_AND_BACK || mode != GL_AMBIENT_AND_DIFFUSE)
        report_fault(unknown_color_material);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    gl.color[0] = red;
    gl.color[1] = green;
    gl.color[2] = blue;
    gl.color[3] = 1.0f;
}

void glEnableClientState(GLenum array) {
    if (ClientArray* a = client_array(array)) a->enabled = true;
}

void glDisableClientState(GLenum array) {
    if (ClientArray* a = client_array(array)) a->enabled = false;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    set_array(vertex_array, size, type, stride, pointer, 2, 4);
}

void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    set_array(normal_array, 3, type, stride, pointer, 3, 3);
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    set_array(color_array, size, type, stride, pointer, 3, 4);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    set_array(texcoord_array, size, type, stride, pointer, 2, 2);
}

void glBlendFunc(GLenum source, GLenum destination) {
    gl.state.blend_source = static_cast<int>(source);
    gl.state.blend_destination = static_cast<int>(destination);
}

void glCullFace(GLenum face) { gl.state.cull_face = static_cast<int>(face); }

void glFrontFace(GLenum mode) { gl.state.front_face = static_cast<int>(mode); }

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    gl.state.viewport[0] = x;
    gl.state.viewport[1] = y;
    gl.state.viewport[2] = width;
    gl.state.viewport[3] = height;
}

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    gl.clear_color[0] = red;
    gl.clear_color[1] = green;
    gl.clear_color[2] = blue;
    gl.clear_color[3] = alpha;
}

void glClear(GLbitfield mask) {
    // The drawing buffer has colour alone; depth and stencil bits clear nothing.
    Command* command = new_command(clear_command);
    command->mask = mask & GL_COLOR_BUFFER_BIT;
    std::memcpy(command->clear_color, gl.clear_color, sizeof gl.clear_color);
}

void glGenTextures(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = static_cast<GLuint>(webgl_new_texture());
}

void glBindTexture(GLenum /*target*/, GLuint name) { gl.state.texture = static_cast<int>(name); }

void glPixelStorei(GLenum name, GLint value) {
    if (name == GL_UNPACK_ALIGNMENT) gl.unpack_alignment = value;
    webgl_pixel_store(name, value);
}

void glTexParameteri(GLenum /*target*/, GLenum name, GLint value) {
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) && value == GL_CLAMP)
        value = GL_CLAMP_TO_EDGE;
    bind_texture_now();
    webgl_tex_parameter(name, value);
}

void glTexImage2D(GLenum /*target*/, GLint level, GLint internal_format, GLsizei width,
                  GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    const int channels = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : 0;
    if (!channels || internal_format != static_cast<GLint>(format) || type != GL_UNSIGNED_BYTE ||
        level != 0 || border != 0 || width <= 0 || height <= 0) {
        report_fault(unknown_texture_format);
        return;
    }
    // Rows start on the unpack alignment; the last row needs no padding.
    const int row = width * channels;
    const int stride = (row + gl.unpack_alignment - 1) / gl.unpack_alignment * gl.unpack_alignment;
    bind_texture_now();
    webgl_tex_image(format, width, height, pixels, stride * (height - 1) + row);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (mode != GL_TRIANGLES) return report_fault(unknown_primitive);
    if (type != GL_UNSIGNED_SHORT) return report_fault(unknown_index_type);
    if (count <= 0 || !array_element(vertex_array, 0)) return;
    const auto* index = static_cast<const std::uint16_t*>(indices);
    int vertices = 0;
    for (int i = 0; i < count; ++i)
        if (index[i] + 1 > vertices) vertices = index[i] + 1;
    if (vertices > max_vertices || count > max_indices) return report_fault(draw_too_large);
    if (gl.vertex_count + vertices > max_vertices || gl.index_count + count > max_indices ||
        gl.command_count == max_commands)
        draw_recorded();

    const Matrix& modelview = gl.modelview[gl.modelview_top];
    const Matrix mvp = product(gl.projection[gl.projection_top], modelview);
    float normals[9];
    normal_matrix(modelview, normals);
    const int base = gl.vertex_count;
    for (int v = 0; v < vertices; ++v)
        gl.vertices[base + v] = shade_vertex(v, mvp, normals, gl.texturing);
    gl.vertex_count += vertices;
    for (int i = 0; i < count; ++i)
        gl.indices[gl.index_count + i] = static_cast<std::uint16_t>(base + index[i]);

    DrawState state = gl.state;
    if (!gl.texturing) state.texture = 0;
    Command* last = gl.command_count ? &gl.commands[gl.command_count - 1] : nullptr;
    if (last && last->kind == draw_command &&
        std::memcmp(&last->state, &state, sizeof state) == 0) {
        last->index_count += count;
    } else {
        Command* command = new_command(draw_command);
        command->state = state;
        command->first_index = gl.index_count;
        command->index_count = count;
    }
    gl.index_count += count;
}
