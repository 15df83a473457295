"""What the web tests share: the one Failure every part of them raises, the main() around
each test (its faults printed one a line, then its status), and, for the scripts that see a
test fail on each fault put into the page on purpose (fault_breaks.py, music_breaks.py),
the page built from a copy of the tree with one fault in it and the loop over the faults."""
import os
import shutil
import signal
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Failure(Exception):
    """What went wrong, in one line: a wait that ran out, a browser or server that ended, a
    figure out of bounds."""


def run(main):
    """Runs main(), which returns the faults it found (or raises Failure on the first that
    stops it); prints each as "FAIL: ..." and ends the process, with status 1 when there was
    any, 0 when none. Ended by SIGTERM, it ends as by an exception, so that what it started
    (browsers, the rig's servers) is taken down on the way."""
    end_on_terminate()
    try:
        faults = main() or []
    except (Failure, subprocess.CalledProcessError) as failure:
        faults = [str(failure)]
    for fault in faults:
        print("FAIL: " + fault, flush=True)
    sys.exit(1 if faults else 0)


def end_on_terminate():
    """SIGTERM raises SystemExit in the main thread, which runs every `finally` on its way."""
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))


def build_broken(folder, path, old, new, targets, edit=None):
    """Copies the tree's sources into `folder`, replaces `old`, which must be in `path` once,
    by `new` (then lets `edit` change the whole text, if given), and builds `targets` of the
    web project into `folder`/build with the libxmp the tree's build made; the build folder."""
    for part in ("src", "cmake", "assets", "tests"):
        shutil.copytree(os.path.join(TOP, part), os.path.join(folder, part))
    target = os.path.join(folder, path)
    with open(target) as f:
        text = f.read()
    if text.count(old) != 1:
        raise SystemExit("the text to break is not once in %s: %r" % (path, old))
    text = text.replace(old, new)
    if edit:
        text = edit(text)
    with open(target, "w") as f:
        f.write(text)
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


def run_breaks(breaks, chosen, work, build, command):
    """For each break (name: (what it does, the file, the text replaced, its replacement)) in
    `chosen`: the page built with it by build(folder, path, old, new), then command(build
    folder, results folder, what) run, which must fail with status 1; one line each, and
    status 1 when any went uncaught."""
    uncaught = []
    for number, (name, (what, path, old, new)) in enumerate(breaks.items()):
        if name not in chosen:
            continue
        folder = os.path.join(work, "break-%d" % number)
        shutil.rmtree(folder, ignore_errors=True)
        out = build(folder, path, old, new)
        results = os.path.join(folder, "results")
        os.makedirs(results)
        run = subprocess.run(command(out, results, what), capture_output=True, text=True)
        lines = run.stdout.strip().splitlines() + run.stderr.strip().splitlines()
        failures = [line for line in lines if line.startswith("FAIL")]
        print("%-42s %s: %s (%d failures)" % (
            name, "caught" if run.returncode == 1 else "NOT CAUGHT (status %d)" % run.returncode,
            what, len(failures)), flush=True)
        for failure in failures:
            print("    " + failure, flush=True)
        if run.returncode != 1:
            uncaught.append(name)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if uncaught else 0
