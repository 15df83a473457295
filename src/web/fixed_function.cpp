// The part of OpenGL 1.1 and GLU that the show draws with, written over WebGL 1, so that the
// show's own drawing code (render/, core/timeline.cpp) runs in a browser unchanged.
//
// Covered, as OpenGL 1.1 defines it:
// - the modelview and projection matrix stacks: glMatrixMode, glLoadIdentity, glPushMatrix,
//   glPopMatrix, glTranslatef, glRotatef, glScalef, glOrtho, glMultMatrixf, and GLU's
//   gluPerspective and gluLookAt, both of which multiply the current matrix;
// - client arrays of floats, tightly packed, each with a pointer of its own (vertex, normal,
//   colour, texture coordinate), read afresh at every glDrawElements with 16-bit indices;
// - glColor3f as the current colour where no colour array is enabled;
// - per-vertex lighting by light 0 at its default values (white, directional, from the eye)
//   with the default light model and material, GL_COLOR_MATERIAL for ambient and diffuse,
//   normals transformed by the inverse transpose of the modelview matrix and renormalised
//   only under GL_NORMALIZE, the lit colour clamped to 0..1;
// - one 2D texture in GL_MODULATE; GL_CLAMP, which WebGL refuses, becomes GL_CLAMP_TO_EDGE,
//   which with nearest filtering and no mipmaps also keeps textures of any size complete;
// - glEnable and glDisable of the switches above; everything else (blending, culling,
//   clearing, the viewport, texture objects and their pixels) goes to WebGL as it is.
// Left out: immediate mode (glBegin/glEnd), display lists, other lights and any glLight,
// glMaterial or glLightModel call, specular highlights (the default material has none),
// two-sided lighting, fog, texture environments other than modulate, texture coordinate
// generation and the texture matrix, strides and types other than packed floats, alpha and
// stencil tests, and glGet. The show uses none of them.
#define GL_GLEXT_PROTOTYPES
#include "web/fixed_function.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// WebGL's own entry points for the names this file takes over.
extern "C" {
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glTexParameteri(GLenum target, GLenum name, GLint value);
void emscripten_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
}

namespace {

struct Matrix {
    float m[16];  // column-major, as OpenGL keeps it
};

// Depths OpenGL 1.1 guarantees at least; the show nests four modelview levels.
constexpr int modelview_depth = 32;
constexpr int projection_depth = 2;

struct ClientArray {
    bool enabled;
    int size;  // components a vertex
    const float* pointer;
};

// The attribute locations of the shader, one buffer each, so that no array overwrites
// another's data.
enum Attribute { position_attribute, normal_attribute, color_attribute, texcoord_attribute };
constexpr int attribute_count = 4;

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

    ClientArray arrays[attribute_count];
    float color[4];

    GLuint program;
    GLuint buffers[attribute_count];
    GLuint index_buffer;
    GLint mvp_uniform, normal_matrix_uniform, lighting_uniform, color_material_uniform,
        normalize_uniform, texturing_uniform, sampler_uniform;
};

FixedFunction gl;

const char* const vertex_shader = R"(
attribute vec4 position;
attribute vec3 normal;
attribute vec4 color;
attribute vec2 texcoord;
uniform mat4 mvp;
uniform mat3 normal_matrix;
uniform bool lighting;
uniform bool color_material;
uniform bool normalize_normals;
varying vec4 lit_color;
varying vec2 uv;
void main() {
    gl_Position = mvp * position;
    vec4 c = color;
    if (lighting) {
        // Light 0 at its defaults: no ambient of its own, white diffuse along +z in eye space;
        // the light model adds 0.2 of the material's ambient. Without colour material the
        // material is OpenGL's default grey.
        vec3 n = normal_matrix * normal;
        if (normalize_normals) n = normalize(n);
        vec4 ambient = color_material ? c : vec4(0.2, 0.2, 0.2, 1.0);
        vec4 diffuse = color_material ? c : vec4(0.8, 0.8, 0.8, 1.0);
        c = vec4(0.2 * ambient.rgb + max(n.z, 0.0) * diffuse.rgb, diffuse.a);
    }
    lit_color = clamp(c, 0.0, 1.0);
    uv = texcoord;
}
)";

const char* const fragment_shader = R"(
precision highp float;
uniform bool texturing;
uniform sampler2D sampler;
varying vec4 lit_color;
varying vec2 uv;
void main() {
    gl_FragColor = texturing ? texture2D(sampler, uv) * lit_color : lit_color;
}
)";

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
        return &gl.arrays[position_attribute];
    case GL_NORMAL_ARRAY:
        return &gl.arrays[normal_attribute];
    case GL_COLOR_ARRAY:
        return &gl.arrays[color_attribute];
    case GL_TEXTURE_COORD_ARRAY:
        return &gl.arrays[texcoord_attribute];
    default:
        return nullptr;
    }
}

// The switches WebGL does not have; null for those it does.
bool* fixed_switch(GLenum cap) {
    switch (cap) {
    case GL_LIGHTING:
        return &gl.lighting;
    case GL_LIGHT0:
        return &gl.light0;
    case GL_COLOR_MATERIAL:
        return &gl.color_material;
    case GL_NORMALIZE:
        return &gl.normalize;
    case GL_TEXTURE_2D:
        return &gl.texturing;
    default:
        return nullptr;
    }
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

// Each enabled array's first `vertices` elements into its own buffer; a disabled one gives
// the current value, as OpenGL 1.1 does.
void upload_arrays(int vertices) {
    static const float current_normal[3] = {0.0f, 0.0f, 1.0f};
    for (int a = 0; a < attribute_count; ++a) {
        const ClientArray& array = gl.arrays[a];
        if (!array.enabled || !array.pointer) {
            glDisableVertexAttribArray(a);
            if (a == normal_attribute) glVertexAttrib3fv(a, current_normal);
            if (a == color_attribute) glVertexAttrib4fv(a, gl.color);
            if (a == texcoord_attribute) glVertexAttrib4f(a, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[a]);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(vertices * array.size * sizeof(float)), array.pointer,
                     GL_STREAM_DRAW);
        glVertexAttribPointer(a, array.size, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(a);
    }
}

void set_uniforms() {
    const Matrix& modelview = gl.modelview[gl.modelview_top];
    const Matrix mvp = product(gl.projection[gl.projection_top], modelview);
    glUniformMatrix4fv(gl.mvp_uniform, 1, GL_FALSE, mvp.m);
    float normals[9];
    normal_matrix(modelview, normals);
    glUniformMatrix3fv(gl.normal_matrix_uniform, 1, GL_FALSE, normals);
    glUniform1i(gl.lighting_uniform, gl.lighting && gl.light0);
    glUniform1i(gl.color_material_uniform, gl.color_material);
    glUniform1i(gl.normalize_uniform, gl.normalize);
    glUniform1i(gl.texturing_uniform, gl.texturing && gl.arrays[texcoord_attribute].enabled);
}

}  // namespace

bool start_fixed_function() {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex_shader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_shader);
    if (!vs || !fs) return false;
    gl.program = glCreateProgram();
    glAttachShader(gl.program, vs);
    glAttachShader(gl.program, fs);
    glBindAttribLocation(gl.program, position_attribute, "position");
    glBindAttribLocation(gl.program, normal_attribute, "normal");
    glBindAttribLocation(gl.program, color_attribute, "color");
    glBindAttribLocation(gl.program, texcoord_attribute, "texcoord");
    glLinkProgram(gl.program);
    GLint ok = 0;
    glGetProgramiv(gl.program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glUseProgram(gl.program);
    gl.mvp_uniform = glGetUniformLocation(gl.program, "mvp");
    gl.normal_matrix_uniform = glGetUniformLocation(gl.program, "normal_matrix");
    gl.lighting_uniform = glGetUniformLocation(gl.program, "lighting");
    gl.color_material_uniform = glGetUniformLocation(gl.program, "color_material");
    gl.normalize_uniform = glGetUniformLocation(gl.program, "normalize_normals");
    gl.texturing_uniform = glGetUniformLocation(gl.program, "texturing");
    gl.sampler_uniform = glGetUniformLocation(gl.program, "sampler");
    glUniform1i(gl.sampler_uniform, 0);
    glGenBuffers(attribute_count, gl.buffers);
    glGenBuffers(1, &gl.index_buffer);
    // OpenGL 1.1 drivers such as Mesa's do not dither 8-bit colour; WebGL does by default.
    emscripten_glDisable(GL_DITHER);
    reset_fixed_function();
    return true;
}

void reset_fixed_function() {
    set_identity(gl.modelview[0]);
    set_identity(gl.projection[0]);
    gl.modelview_top = gl.projection_top = 0;
    gl.matrix_mode = GL_MODELVIEW;
    gl.lighting = gl.light0 = gl.color_material = gl.normalize = gl.texturing = false;
    for (ClientArray& array : gl.arrays) array = ClientArray{};
    gl.color[0] = gl.color[1] = gl.color[2] = gl.color[3] = 1.0f;
    emscripten_glDisable(GL_BLEND);
    emscripten_glDisable(GL_CULL_FACE);
}

void glMatrixMode(GLenum mode) { gl.matrix_mode = mode; }

void glLoadIdentity() { set_identity(current_matrix()); }

void glPushMatrix() {
    if (gl.matrix_mode == GL_PROJECTION) {
        if (gl.projection_top + 1 < projection_depth) {
            gl.projection[gl.projection_top + 1] = gl.projection[gl.projection_top];
            ++gl.projection_top;
        }
    } else if (gl.modelview_top + 1 < modelview_depth) {
        gl.modelview[gl.modelview_top + 1] = gl.modelview[gl.modelview_top];
        ++gl.modelview_top;
    }
}

void glPopMatrix() {
    int& top = gl.matrix_mode == GL_PROJECTION ? gl.projection_top : gl.modelview_top;
    if (top > 0) --top;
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

void glEnable(GLenum cap) {
    if (bool* on = fixed_switch(cap))
        *on = true;
    else
        emscripten_glEnable(cap);
}

void glDisable(GLenum cap) {
    if (bool* on = fixed_switch(cap))
        *on = false;
    else
        emscripten_glDisable(cap);
}

void glColorMaterial(GLenum /*face*/, GLenum /*mode*/) {
    // Only GL_FRONT_AND_BACK with GL_AMBIENT_AND_DIFFUSE, the show's one use, is drawn.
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

void glVertexPointer(GLint size, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* pointer) {
    gl.arrays[position_attribute] = {gl.arrays[position_attribute].enabled, size,
                                     static_cast<const float*>(pointer)};
}

void glNormalPointer(GLenum /*type*/, GLsizei /*stride*/, const GLvoid* pointer) {
    gl.arrays[normal_attribute] = {gl.arrays[normal_attribute].enabled, 3,
                                   static_cast<const float*>(pointer)};
}

void glColorPointer(GLint size, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* pointer) {
    gl.arrays[color_attribute] = {gl.arrays[color_attribute].enabled, size,
                                  static_cast<const float*>(pointer)};
}

void glTexCoordPointer(GLint size, GLenum /*type*/, GLsizei /*stride*/, const GLvoid* pointer) {
    gl.arrays[texcoord_attribute] = {gl.arrays[texcoord_attribute].enabled, size,
                                     static_cast<const float*>(pointer)};
}

void glTexParameteri(GLenum target, GLenum name, GLint value) {
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) && value == GL_CLAMP)
        value = GL_CLAMP_TO_EDGE;
    emscripten_glTexParameteri(target, name, value);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (type != GL_UNSIGNED_SHORT || count <= 0) return;
    const auto* index = static_cast<const std::uint16_t*>(indices);
    int vertices = 0;
    for (int i = 0; i < count; ++i)
        if (index[i] + 1 > vertices) vertices = index[i] + 1;
    upload_arrays(vertices);
    set_uniforms();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(std::uint16_t)),
                 indices, GL_STREAM_DRAW);
    emscripten_glDrawElements(mode, count, type, nullptr);
}
