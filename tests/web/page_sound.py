"""What a browser plays, heard where a user would hear it: the rig's private PulseAudio daemon
(tests/rig/session.sh up DIR --no-x --float-sink) with one null sink of 48 kHz float32
stereo, also the server's default format, so that a browser's stream reaches it unconverted;
a recording of its monitor through libpulse itself, which also tells when each recorded
frame played; and the recording held against the show's music sample for sample.

The reference is capture's music.wav (float32 stereo from the show's first frame).
"""
import ctypes
import os
import shutil
import subprocess
import tempfile
import threading
import time

import numpy as np

from harness import Failure

RATE = 48000
DEADLINE = 60.0
RIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rig", "session.sh")


def rig_env(folder):
    """The variables session.sh wrote into FOLDER/env."""
    with open(os.path.join(folder, "env")) as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)


class SoundServer:
    """The rig's PulseAudio daemon on its float32 null sink, in a folder of its own; with
    `screen` ("1280x1024") also the rig's Xvfb screen of that size, for a browser that needs
    one. `env` is the caller's environment with the rig's PULSE_SERVER (and DISPLAY)."""

    def __init__(self, screen=None):
        self.dir = tempfile.mkdtemp(prefix="demo-web-rig-")
        options = ["--float-sink"] + (["--size", screen] if screen else ["--no-x"])
        try:
            subprocess.run([RIG, "up", self.dir] + options, check=True, stdout=subprocess.DEVNULL)
        except subprocess.CalledProcessError:
            raise Failure("the rig's sound server did not start (session.sh up %s)" % self.dir)
        self.env = dict(os.environ, **rig_env(self.dir))

    def record(self):
        return Recording(self)

    def ended(self):
        """None while the daemon runs; else that it ended and the last lines it logged."""
        with open(os.path.join(self.dir, "pulse.pid")) as f:
            pid = int(f.read().split()[0])
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    return None
        except OSError:
            pass
        with open(os.path.join(self.dir, "pulse.log"), "rb") as f:
            tail = f.read().decode(errors="replace").splitlines()[-8:]
        return "PulseAudio ended; its last words: %s" % (" | ".join(tail) or "none")

    def close(self):
        subprocess.run([RIG, "down", self.dir], check=False, stdout=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


# libpulse, as much of it as a timed recording needs.
_pa = ctypes.CDLL("libpulse.so.0")
_ptr = ctypes.c_void_p


class _SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class _BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq",
                                               "fragsize")]


for _name, _result, _arguments in (
        ("pa_threaded_mainloop_new", _ptr, []),
        ("pa_threaded_mainloop_get_api", _ptr, [_ptr]),
        ("pa_threaded_mainloop_start", ctypes.c_int, [_ptr]),
        ("pa_threaded_mainloop_stop", None, [_ptr]),
        ("pa_threaded_mainloop_free", None, [_ptr]),
        ("pa_threaded_mainloop_lock", None, [_ptr]),
        ("pa_threaded_mainloop_unlock", None, [_ptr]),
        ("pa_context_new", _ptr, [_ptr, ctypes.c_char_p]),
        ("pa_context_connect", ctypes.c_int, [_ptr, ctypes.c_char_p, ctypes.c_int, _ptr]),
        ("pa_context_get_state", ctypes.c_int, [_ptr]),
        ("pa_context_disconnect", None, [_ptr]),
        ("pa_context_unref", None, [_ptr]),
        ("pa_stream_new", _ptr, [_ptr, ctypes.c_char_p, ctypes.POINTER(_SampleSpec), _ptr]),
        ("pa_stream_connect_record", ctypes.c_int,
         [_ptr, ctypes.c_char_p, ctypes.POINTER(_BufferAttr), ctypes.c_int]),
        ("pa_stream_get_state", ctypes.c_int, [_ptr]),
        ("pa_stream_peek", ctypes.c_int,
         [_ptr, ctypes.POINTER(_ptr), ctypes.POINTER(ctypes.c_size_t)]),
        ("pa_stream_drop", ctypes.c_int, [_ptr]),
        ("pa_stream_get_time", ctypes.c_int, [_ptr, ctypes.POINTER(ctypes.c_uint64)]),
        ("pa_stream_disconnect", ctypes.c_int, [_ptr]),
        ("pa_stream_unref", None, [_ptr])):
    getattr(_pa, _name).restype = _result
    getattr(_pa, _name).argtypes = _arguments
_CONTEXT_READY, _CONTEXT_FAILED, _CONTEXT_TERMINATED = 4, 5, 6
_STREAM_READY, _STREAM_FAILED = 2, 3
_FLOAT32LE = 5
# Timing interpolated between the server's updates, which come on their own, and the latency
# the fragment size asks for.
_STREAM_FLAGS = 0x0002 | 0x0008 | 0x2000


class Recording:
    """The null sink's monitor recorded from now until stop(), with the moment each frame
    played: libpulse's stream time of a monitor's recording is the place in it that the sink
    plays at that moment, so pairs of the two, taken every 10 ms, put the recording on
    CLOCK_MONOTONIC (time.monotonic()), to within a millisecond."""

    def __init__(self, server):
        self.server = server
        self.loop = _pa.pa_threaded_mainloop_new()
        self.context = _pa.pa_context_new(_pa.pa_threaded_mainloop_get_api(self.loop),
                                          b"web tests")
        address = server.env["PULSE_SERVER"].encode()
        self.stream = None
        self.chunks = []
        self.size = 0
        self.pairs = []  # (CLOCK_MONOTONIC seconds, stream time in seconds)
        self.running = True
        _pa.pa_context_connect(self.context, address, 0, None)
        _pa.pa_threaded_mainloop_start(self.loop)
        self._wait(lambda: _pa.pa_context_get_state(self.context), _CONTEXT_READY,
                   (_CONTEXT_FAILED, _CONTEXT_TERMINATED), "a connection to the sound server")
        sample_format = _SampleSpec(_FLOAT32LE, RATE, 2)
        attributes = _BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, RATE * 8 // 100)
        with self._locked():
            self.stream = _pa.pa_stream_new(self.context, b"monitor", ctypes.byref(sample_format), None)
            _pa.pa_stream_connect_record(self.stream, b"show_sink.monitor",
                                         ctypes.byref(attributes), _STREAM_FLAGS)
        self._wait(lambda: _pa.pa_stream_get_state(self.stream), _STREAM_READY,
                   (_STREAM_FAILED,), "the recording of the sink's monitor")
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _locked(self):
        loop = self.loop

        class Lock:
            def __enter__(self):
                _pa.pa_threaded_mainloop_lock(loop)

            def __exit__(self, *exception):
                _pa.pa_threaded_mainloop_unlock(loop)
        return Lock()

    def _wait(self, state, ready, failed, what):
        end = time.monotonic() + DEADLINE
        while True:
            with self._locked():
                now = state()
            if now == ready:
                return
            if now in failed or time.monotonic() > end:
                raise Failure(self.server.ended() or "no %s" % what)
            time.sleep(0.01)

    def _read(self):
        data, size, usec = _ptr(), ctypes.c_size_t(), ctypes.c_uint64()
        while self.running:
            with self._locked():
                while (_pa.pa_stream_peek(self.stream, ctypes.byref(data), ctypes.byref(size))
                       == 0 and size.value):
                    self.chunks.append(ctypes.string_at(data.value, size.value) if data.value
                                       else bytes(size.value))
                    self.size += size.value
                    _pa.pa_stream_drop(self.stream)
                before = time.monotonic()
                timed = _pa.pa_stream_get_time(self.stream, ctypes.byref(usec)) == 0
                after = time.monotonic()
            # A pair whose call took long says little of when it was taken.
            if timed and usec.value and after - before < 0.001:
                self.pairs.append(((before + after) / 2, usec.value / 1e6))
            time.sleep(0.01)

    def frames(self):
        return self.size // 8

    def samples(self):
        chunks = list(self.chunks)
        return np.frombuffer(b"".join(chunks), dtype="<f4").reshape(-1, 2)

    def timing(self):
        """(a, b): the recording's frame k played at CLOCK_MONOTONIC a + b * k / RATE, a
        line through the pairs. b is not 1: a null sink keeps time by the machine's clock but
        counts each block it plays in whole microseconds, which runs it fast by as much as
        its blocks round off (35 to 95 ppm measured, with the blocks the browsers' streams
        ask for), some 6 ms a minute. The stream's first two seconds are waited for and left
        out: until the server's first timing updates have come, its time is only guessed."""
        end = time.monotonic() + DEADLINE
        while not self.pairs or self.pairs[-1][1] < 3.0:
            if time.monotonic() > end or not self.running:
                raise Failure(self.server.ended() or "the recording has no timing")
            time.sleep(0.05)
        pairs = np.array(self.pairs)
        steady = pairs[pairs[:, 1] > 2.0]
        b, a = np.polyfit(steady[:, 1], steady[:, 0], 1)
        return float(a), float(b)

    def play_time(self, frame):
        """CLOCK_MONOTONIC seconds at which the recording's frame `frame` played."""
        a, b = self.timing()
        return a + b * frame / RATE

    def frame_at(self, mono):
        """The recording's frame that played at CLOCK_MONOTONIC seconds `mono`."""
        a, b = self.timing()
        return int(round((mono - a) / b * RATE))

    def wait_for_music(self, seconds, what, deadline=DEADLINE, since=0):
        """Waits until the recording holds `seconds` of sound after its first sample that is
        not digital silence (from its frame `since` on); returns the whole recording."""
        end = time.monotonic() + deadline + seconds
        while time.monotonic() < end:
            if self.server.ended():
                raise Failure(self.server.ended())
            data = self.samples()
            sound = np.flatnonzero(np.any(data[since:] != 0, axis=1))
            if len(sound) and len(data) - since - sound[0] >= seconds * RATE:
                return data
            time.sleep(0.2)
        raise Failure("no %g s of %s recorded within %g s" % (seconds, what, deadline + seconds))

    def stop(self):
        if self.running:
            self.running = False
            self.thread.join()
            with self._locked():
                _pa.pa_stream_disconnect(self.stream)
                _pa.pa_stream_unref(self.stream)
                _pa.pa_context_disconnect(self.context)
                _pa.pa_context_unref(self.context)
            _pa.pa_threaded_mainloop_stop(self.loop)
            _pa.pa_threaded_mainloop_free(self.loop)
        return self.samples()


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


def first_whole_second(recording, offset):
    """The first second of the reference (at `offset` in the recording) that the recording
    holds entirely from its first sound on."""
    sound = int(np.flatnonzero(np.any(recording != 0, axis=1))[0])
    return max(0, -(-(sound - offset) // RATE))


def compare_seconds(recording, reference, offset, seconds):
    """The first `seconds` whole seconds of the recording from its first sound, each held
    against the reference at `offset`: a list of (second, frames equal, max difference,
    what went wrong or None). A second that differs is looked at more closely: a stretch of
    zeros is a dropout, a stretch that matches the reference shifted is a lost or repeated
    run of frames."""
    first = first_whole_second(recording, offset)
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


def breaks_between(recording, reference, offset, seconds, start_slack=0):
    """The recording held against the reference over `seconds` whole seconds from the first
    one it holds entirely, where the browser's own output may break as it does when its
    audio thread misses its deadlines: at the very start of the stream up to `start_slack`
    frames may be lost, and at any point the sound may stop for a moment (the sink mixes
    silence for the stream meanwhile) and go on where it stopped or, the late frames thrown
    away, up to a quarter of a second further on. A list of (song frame, frames of silence,
    frames lost) for each such break; anything else (a frame lost or repeated without a
    silence, or changed) is a Failure saying what it is: a page's own faults look so."""
    song = first = first_whole_second(recording, offset) * RATE
    end = song + seconds * RATE
    if len(reference) < end + start_slack:
        raise Failure("the reference ends before second %d" % (end // RATE))
    breaks = []
    while True:
        rec = recording[offset + song:offset + end]
        ref = reference[song:song + len(rec)]
        differ = np.flatnonzero(np.any(rec != ref, axis=1))
        if not len(differ):
            if len(rec) < end - song:
                raise Failure("the music was recorded only up to song frame %d"
                              % (song + len(rec)))
            return breaks
        song += int(differ[0])
        at = offset + song
        probe = recording[at:at + 256]
        # At the first frame compared: up to start_slack frames lost at the stream's start
        # (the song further on), or the alignment off by as much, a break of the stream's
        # first moments having fallen in its window (the song earlier on).
        shift = next((n for n in sorted(range(-start_slack, start_slack + 1), key=abs)
                      if n and song == first and song + n >= 0 and
                      np.array_equal(reference[song + n:song + n + 256], probe)), None)
        if shift is not None:
            if shift > 0:
                breaks.append((song, 0, shift))
                song += shift
            offset -= shift
            continue
        zeros = recording[at:at + RATE]
        run = int(np.argmax(np.any(zeros != 0, axis=1))) if np.any(zeros != 0) else len(zeros)
        # The song's own quiet frames may follow the stop: the silence is as long as the
        # zeros after which the song goes on, where it stopped or further on.
        resumed = next(((g, 0) for g in range(1, run + 1) if np.array_equal(
            recording[at + g:at + g + 256], reference[song:song + 256])), None) if run else None
        if run and resumed is None:
            after = recording[at + run:at + run + 256]
            resumed = next(((run, k) for k in range(1, RATE // 4) if np.array_equal(
                reference[song + k:song + k + 256], after)), None)
        if resumed is None:
            raise Failure("the music differs from the show's at song frame %d: %s" % (
                song, diagnose(recording[at:at + RATE], reference[song:song + RATE], reference,
                               song, recording, at)))
        breaks.append((song,) + resumed)
        offset += resumed[0] - resumed[1]
        song += resumed[1]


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
