#!/usr/bin/python3
"""The frames test seen to fail on each fault a fixed-function layer over WebGL is prone to.

Each break is one edit of src/web/fixed_function.cpp in a copy of the sources, built with
the page's own build into a folder of its own; frames_test.py must then fail. Not part of
./test.sh (a build and a frames run each, some three minutes in all): run it after changing
the layer or the frames test.

  fault_breaks.py CAPTURE_PROGRAM WORK_DIR [NAME...]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402

LAYER = os.path.join("src", "web", "fixed_function.cpp")
# name: (what it does, the text replaced, its replacement), all in LAYER
BREAKS = {
    "look-at left out": (
        "gluLookAt does nothing",
        "    multiply_current(view);\n    glTranslatef(",
        "    (void)view;\n    if (0) glTranslatef("),
    "look-at eye and centre swapped": (
        "gluLookAt looks away from the centre",
        "static_cast<float>(centre_z - eye_z)};",
        "static_cast<float>(eye_z - centre_z)};"),
    "colour material off": (
        "the lit cube takes the default grey material",
        "glUniform1i(gl.color_material_uniform, gl.color_material);",
        "glUniform1i(gl.color_material_uniform, false);"),
    "normals normalised": (
        "normals renormalised without GL_NORMALIZE",
        "glUniform1i(gl.normalize_uniform, gl.normalize);",
        "glUniform1i(gl.normalize_uniform, true);"),
    "colour pointer moved on by each draw": (
        "every glyph after the first reads its colours past the scroller's table",
        "        glEnableVertexAttribArray(a);\n",
        "        glEnableVertexAttribArray(a);\n"
        "        if (a == color_attribute) gl.arrays[a].pointer += vertices * array.size;\n"),
    "one buffer for all the arrays": (
        "each array's upload overwrites the one before it",
        "glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[a]);",
        "glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[0]);"),
    "GL_CLAMP left as is": (
        "WebGL refuses the wrap mode: the textures stay incomplete",
        "        value = GL_CLAMP_TO_EDGE;",
        "        value = GL_CLAMP;"),
}


def build(folder, path, old, new):
    return os.path.join(harness.build_broken(folder, path, old, new, ["demo_web"]), "site")


def main():
    capture, work = sys.argv[1:3]
    chosen = sys.argv[3:] or list(BREAKS)
    breaks = {name: (what, LAYER, old, new) for name, (what, old, new) in BREAKS.items()}
    return harness.run_breaks(breaks, chosen, work, build, lambda site, results, what: [
        os.path.join(HERE, "frames_test.py"), site, capture, results])


if __name__ == "__main__":
    sys.exit(main())
