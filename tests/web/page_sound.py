"""What a browser plays, heard where a user would hear it: a private PulseAudio daemon whose
only sink is a null sink of 48 kHz float32 stereo (the server's default format too, so that
a browser that asks for the default gets no conversion), a recording of its monitor with
parec, and the recording held against the show's music sample for sample.

The reference is capture's music.wav (float32 stereo from the show's first frame).
"""
import os
import shutil
import subprocess
import tempfile
import time

import numpy as np

from processes import end_process

RATE = 48000
DEADLINE = 60.0


class Failure(Exception):
    pass


class SoundServer:
    """A PulseAudio daemon of its own, on its own socket, in a folder of its own."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="demo-web-pulse-")
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(os.path.join(home, ".config", "pulse"))
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(home, ".config", "pulse", "daemon.conf"), "w") as f:
            f.write("default-sample-format = float32le\n"
                    "default-sample-rate = 48000\nalternate-sample-rate = 48000\n")
        self.socket = os.path.join(self.dir, "pulse.socket")
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        env.pop("PULSE_SERVER", None)
        self.log = open(os.path.join(self.dir, "pulse.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "--log-level=info",
             "--load=module-null-sink sink_name=web_sink format=float32le rate=48000 channels=2",
             "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        end = time.monotonic() + DEADLINE
        while not os.path.exists(self.socket):
            if self.process.poll() is not None:
                raise Failure("PulseAudio ended (status %d) at start-up" % self.process.returncode)
            if time.monotonic() > end:
                raise Failure("PulseAudio's socket did not appear within %g s" % DEADLINE)
            time.sleep(0.05)
        self.env = dict(os.environ, PULSE_SERVER="unix:" + self.socket)

    def record(self):
        return Recording(self)

    def ended(self):
        """None while the daemon runs; else how it ended and the last lines it logged."""
        status = self.process.poll()
        if status is None:
            return None
        self.log.flush()
        with open(os.path.join(self.dir, "pulse.log"), "rb") as f:
            tail = f.read().decode(errors="replace").splitlines()[-8:]
        how = "killed by signal %d" % -status if status < 0 else "status %d" % status
        return "PulseAudio ended (%s); its last words: %s" % (how, " | ".join(tail) or "none")

    def close(self):
        end_process(self.process)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Recording:
    """parec of the null sink's monitor into a file, from now until stop()."""

    def __init__(self, server):
        self.server = server
        self.path = os.path.join(server.dir, "recording-%d.f32" % time.monotonic_ns())
        self.file = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "--device=web_sink.monitor", "--format=float32le", "--rate=48000",
             "--channels=2", "--raw", "--latency-msec=20"],
            env=server.env, stdin=subprocess.DEVNULL, stdout=self.file)

    def frames(self):
        self.file.flush()
        return os.path.getsize(self.path) // 8

    def samples(self):
        self.file.flush()
        return np.fromfile(self.path, dtype="<f4").reshape(-1, 2)

    def wait_for_music(self, seconds, what, deadline=DEADLINE):
        """Waits until the recording holds `seconds` of sound after its first sample that is
        not digital silence; returns the whole recording."""
        end = time.monotonic() + deadline + seconds
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise Failure(self.server.ended() or
                              "parec ended (status %d)" % self.process.returncode)
            data = self.samples()
            sound = np.flatnonzero(np.any(data != 0, axis=1))
            if len(sound) and len(data) - sound[0] >= seconds * RATE:
                return data
            time.sleep(0.2)
        raise Failure("no %g s of %s recorded within %g s" % (seconds, what, deadline + seconds))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)
        self.file.close()
        data = np.fromfile(self.path, dtype="<f4").reshape(-1, 2)
        os.unlink(self.path)
        return data


def read_music_wav(path):
    """The float32 stereo frames of capture's music.wav."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("%s is not a WAV file" % path)
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"fmt ":
            tag, channels, rate = (int.from_bytes(data[at + 8:at + 10], "little"),
                                   int.from_bytes(data[at + 10:at + 12], "little"),
                                   int.from_bytes(data[at + 12:at + 16], "little"))
            bits = int.from_bytes(data[at + 22:at + 24], "little")
            # 3 is IEEE float; ffmpeg writes WAVE_FORMAT_EXTENSIBLE (0xFFFE) for it too.
            if tag not in (3, 0xFFFE) or channels != 2 or rate != RATE or bits != 32:
                raise Failure("%s is not 48 kHz float32 stereo" % path)
        if kind == b"data":
            body = data[at + 8:at + 8 + size] if size != 0xFFFFFFFF else data[at + 8:]
            return np.frombuffer(body, dtype="<f4").reshape(-1, 2)
        at += 8 + size + (size & 1)
    raise Failure("%s has no data chunk" % path)


def align(recording, reference, search_seconds=20):
    """Where the reference's first frame falls in the recording (negative when the recording
    began after it): half a second of the recording from just after its first sound, found
    in the reference's first seconds by normalised cross-correlation (where the recording's
    own start lies is what it knows best: the sound server may drop the first frames)."""
    sound = np.flatnonzero(np.any(recording != 0, axis=1))
    if not len(sound):
        raise Failure("the recording is digital silence")
    start = int(sound[0]) + RATE // 20
    window = recording[start:start + RATE // 2, 0].astype(np.float64)
    if len(window) < RATE // 2 or not np.any(window):
        raise Failure("too little sound recorded to align")
    span = reference[:search_seconds * RATE, 0].astype(np.float64)
    # By FFT: the correlation of the window with every place in the span.
    size = 1 << int(np.ceil(np.log2(len(span) + len(window))))
    spectrum = np.fft.rfft(span, size) * np.conj(np.fft.rfft(window, size))
    places = len(span) - len(window) + 1
    correlation = np.fft.irfft(spectrum, size)[:places]
    energy = np.concatenate(([0.0], np.cumsum(span * span)))
    span_energy = energy[len(window):len(window) + places] - energy[:places]
    window_energy = np.dot(window, window)
    # Where the reference is all but silent the ratio is rounding noise over nothing.
    loud = span_energy > 1e-3 * window_energy
    normalised = np.where(loud, correlation / np.sqrt(np.where(loud, span_energy, 1.0)
                                                      * window_energy), 0.0)
    # The song's patterns repeat, some of them sample for sample over more than the window:
    # of the places that match as well as the best, the earliest, as the recording of a
    # show started from the beginning of its song holds it.
    at = int(np.flatnonzero(normalised >= normalised.max() - 1e-4)[0])
    return start - at


def compare_seconds(recording, reference, offset, seconds):
    """The first `seconds` whole seconds of the recording from its first sound, each held
    against the reference at `offset`: a list of (second, frames equal, max difference,
    what went wrong or None). A second that differs is looked at more closely: a stretch of
    zeros is a dropout, a stretch that matches the reference shifted is a lost or repeated
    run of frames."""
    sound = int(np.flatnonzero(np.any(recording != 0, axis=1))[0])
    # Whole seconds of the reference, from the first one the recording holds entirely.
    first = max(0, -(-(sound - offset) // RATE))
    rows = []
    for second in range(first, first + seconds):
        ref = reference[second * RATE:(second + 1) * RATE]
        at = offset + second * RATE
        rec = recording[at:at + RATE]
        if len(ref) < RATE:
            raise Failure("the reference ends before second %d" % second)
        if len(rec) < RATE:
            rows.append((second, 0, float("inf"), "not recorded"))
            continue
        equal = int(np.all(rec == ref, axis=1).sum())
        worst = float(np.abs(rec - ref).max())
        trouble = None
        if equal != RATE:
            trouble = diagnose(rec, ref, reference, at - offset, recording, at)
        rows.append((second, equal, worst, trouble))
    return rows


def diagnose(rec, ref, reference, ref_at, recording, rec_at):
    bad = int(np.flatnonzero(np.any(rec != ref, axis=1))[0])
    tail = recording[rec_at + bad:rec_at + bad + RATE // 10]
    if len(tail) and np.all(tail[:64] == 0):
        zeros = int(np.argmax(np.any(tail != 0, axis=1))) if np.any(tail != 0) else len(tail)
        return "dropout of %d frames at frame %d" % (zeros, bad)
    # The recording from the first bad frame, found in the reference near where it should be.
    probe = recording[rec_at + bad:rec_at + bad + 256]
    for shift in range(-RATE // 2, RATE // 2):
        start = ref_at + bad + shift
        if 0 <= start and np.array_equal(reference[start:start + len(probe)], probe):
            if shift < 0:
                return "%d frames repeated at frame %d" % (-shift, bad)
            return "%d frames lost at frame %d" % (shift, bad)
    return "differs from frame %d on (by up to %g)" % (bad, float(np.abs(rec - ref).max()))
