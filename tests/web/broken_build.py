"""The page built from a copy of the tree with one fault put in, for the scripts that see each
fault fail the tests (fault_breaks.py, music_breaks.py)."""
import os
import shutil
import subprocess

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_broken(folder, path, old, new, targets, edit=None):
    """Copies the tree's sources into `folder`, replaces `old`, which must be in `path` once,
    by `new` (then lets `edit` change the whole text, if given), and builds `targets` of the
    web project into `folder`/build with the libxmp the tree's build made; the build folder."""
    for part in ("src", "cmake", "assets", "tests"):
        shutil.copytree(os.path.join(TOP, part), os.path.join(folder, part))
    target = os.path.join(folder, path)
    text = open(target).read()
    if text.count(old) != 1:
        raise SystemExit("the text to break is not once in %s: %r" % (path, old))
    text = text.replace(old, new)
    if edit:
        text = edit(text)
    open(target, "w").write(text)
    out = os.path.join(folder, "build")
    prefix = os.path.join(TOP, "build", "web", "libxmp")
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    with open(os.path.join(folder, "build.log"), "wb") as log:
        subprocess.run(["emcmake", "cmake", "-S", os.path.join(folder, "src", "web"), "-B", out,
                        "-DCMAKE_BUILD_TYPE=Release", "-DDEMO_WEB_MUSIC=ON",
                        "-DXMP_WASM_PREFIX=" + prefix], check=True, stdout=log, stderr=log,
                       env=env)
        build = ["cmake", "--build", out, "-j8"]
        for name in targets:
            build += ["--target", name]
        subprocess.run(build, check=True, stdout=log, stderr=log, env=env)
    return out
