#!/usr/bin/python3
"""The frames test seen to fail on each fault a fixed-function layer over WebGL is prone to.

Each break is one edit of src/web/fixed_function.cpp in a copy of the sources, built with
the page's own build into a folder of its own; frames_test.py must then fail. Not part of
./test.sh (a build and a frames run each, some eight minutes in all): run it after changing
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
        "        gl.color_material = on;",
        "        gl.color_material = false;"),
    "normals normalised": (
        "normals renormalised without GL_NORMALIZE",
        "        if (gl.normalize) {",
        "        if (true) {"),
    "colour pointer moved on by each draw": (
        "every glyph after the first reads its colours past the scroller's table",
        "    gl.vertex_count += vertices;\n",
        "    gl.vertex_count += vertices;\n"
        "    if (gl.arrays[color_array].pointer)\n"
        "        gl.arrays[color_array].pointer += vertices * gl.arrays[color_array].size;\n"),
    "merged draws' indices not moved on": (
        "every glyph of a batch drawn with the first draw's vertices",
        "static_cast<std::uint16_t>(base + index[i]);",
        "static_cast<std::uint16_t>(index[i]);"),
    "draws merged whatever their state": (
        "the logo drawn from the font, the curtain's bars culled as the glyphs",
        "std::memcmp(&last->state, &state, sizeof state) == 0) {",
        "true) {"),
    "blending left as it was": (
        "the glyphs and the logo drawn over the frame, not added to it",
        "if (want.blend != now.blend) webgl_switch(GL_BLEND, want.blend);",
        "if (false) webgl_switch(GL_BLEND, want.blend);"),
    "a modelview stack too shallow for the show": (
        "a push past the depth, reported on the page's console",
        "constexpr int modelview_depth = 32;",
        "constexpr int modelview_depth = 2;"),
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
