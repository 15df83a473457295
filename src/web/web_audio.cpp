// The page's sound: the module player's blocks rendered on the main thread at the show's
// playback gain, and the AudioWorklet on the browser's audio thread that plays them, with
// the hand-over between the two (blocks moved, not copied, through the worklet's message
// port: no shared memory, so the page needs no cross-origin isolation from its server).
//
// The main thread keeps `lead_frames` of music queued ahead of what the worklet plays; a
// pause of the main thread shorter than that is never heard. Should the queue run dry all
// the same, the worklet plays silence for the missing frames and goes on with the next block
// when it comes, so the music falls behind but no block is ever played twice or skipped.
// The browser may mix at another rate than the 48 kHz asked for; the player then renders at
// the audio context's own rate.
//
// Where the viewer's ears are in the song is asked of the audio context at every frame
// (web_audio_heard), never taken once: the frame of the context's clock at which the worklet
// began the song is the one moment kept, and the context's output clock says how far past it
// the sound leaving the speakers is. What each browser really gives, measured against the
// sound a PulseAudio null sink plays (docs/web.md):
//   Chromium  getOutputTimestamp() is right, or one of its buffers late (21 ms) when its
//             audio service holds one more than it says, which it decides as it starts the
//             stream; currentTime - outputLatency is ahead by up to a buffer. The lesser of
//             the two is taken, less half a buffer: 11 ms off either way.
//   Firefox   getOutputTimestamp() takes the output latency off both of its figures, which
//             leaves it as far ahead as currentTime; currentTime - outputLatency is right
//             (within 1 ms). But Firefox answers outputLatency (and getOutputTimestamp, which
//             reads it) by asking its audio server across processes with its graph locked,
//             and when that meets the audio callback under way, which waits for the graph,
//             the tab hangs for good (with every core busy, 5 starts of 10 that read it
//             once, none of 8 that did not). So the page never reads either in Firefox,
//             and takes the latency its PulseAudio stream had every time it was measured.
#include "web/web_audio.h"

#include <emscripten.h>

#include <cmath>

#include "web/music_blocks.h"

namespace {

// One second of music queued ahead. The main thread refills the queue on every frame and on
// every block the worklet gives back; in headless Chromium the longest time it stayed away
// was 40-60 ms on an idle machine and 60-85 ms held to one core with every core busy (load
// average 64 on 15 cores), and the queue never fell below 0.96 s. A second covers pauses
// ten times longer than that (a long garbage collection, a frame of a slow machine), costs
// 384 KiB of blocks and some 8 ms to render at the start, and delays nothing: the music starts
// with the first block, and Escape drops the queue at once.
constexpr int lead_frames = 48000;

enum class SoundState { off, playing, silent };

struct WebAudio {
    SoundState state = SoundState::off;
    double silent_since_ms = 0.0;  // the performance clock when the sound was found impossible
    float block[2 * music_block_frames] = {};
};
WebAudio web_audio;

// The worklet: it plays the blocks it is sent (each message an array of them), in order, and sends
// each one back once played so that its memory is used again; before the first block and whenever
// the queue runs dry it plays silence. It begins the song a tenth of a second (38 render quanta)
// after its own first call: the first frames of a stream just started may be lost on the way to
// the speakers (406 frames once, in Firefox with every core busy), and so they are silence. It
// tells the page the frame of the audio clock at which the song began, and, with each block given
// back, the fewest frames it has held in hand since then (how close the main thread's pauses came
// to an underrun) and how many frames it had to fill with silence.
// clang-format off
EM_JS(void, web_audio_define_worklet, (), {
    if (globalThis['show_worklet_source']) return;
    globalThis['show_worklet_source'] = `
class ShowMusic extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = [];
        this.block = null;
        this.at = 0;
        this.started = false;
        this.begin = -1;
        this.held = 0;
        this.lowest = Infinity;
        this.missing = 0;
        this.port.onmessage = (e) => {
            for (const block of e.data) {
                this.queue.push(block);
                this.held += block.length / 2;
            }
        };
    }
    process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1];
        const n = left.length;
        let i = 0;
        if (this.begin < 0) this.begin = currentFrame + 38 * 128;
        while (i < n) {
            if (!this.block) {
                if (this.queue.length == 0 || currentFrame < this.begin) break;
                this.block = this.queue.shift();
                this.at = 0;
                if (!this.started) {
                    this.started = true;
                    this.port.postMessage({ start: currentFrame + i });
                }
            }
            const frames = this.block.length / 2;
            const m = Math.min(n - i, frames - this.at);
            left.set(this.block.subarray(this.at, this.at + m), i);
            right.set(this.block.subarray(frames + this.at, frames + this.at + m), i);
            i += m;
            this.at += m;
            this.held -= m;
            if (this.at == frames) {
                this.port.postMessage(
                    { played: this.block, lowest: this.lowest, missing: this.missing },
                    [this.block.buffer]);
                this.block = null;
            }
        }
        if (i < n) {
            left.fill(0, i);
            right.fill(0, i);
            if (this.started) this.missing += n - i;
        }
        if (this.started) this.lowest = Math.min(this.lowest, this.held);
        return true;
    }
}
registerProcessor('show-music', ShowMusic);
`;
});

// The audio context, made at each start inside the user's gesture (a start soon after an
// end finds the last one still open and takes it); the sample rate it runs at, or 0 when the
// page cannot play sound. The worklet's node is made anew at each start, once its module has
// loaded; blocks sent before then wait.
EM_JS(int, web_audio_open, (), {
    const A = globalThis['show_audio'] = globalThis['show_audio'] || {
        context: null, worklet: null, node: null, generation: 0, free: [], pending: [],
        queued: 0, start_frame: -1, lowest_frames: Infinity, missing_frames: 0,
        failed: false, longest_gap_ms: 0, last_refill_ms: 0,
        gecko: navigator.userAgent.indexOf('Firefox/') >= 0
    };
    if (typeof AudioContext == 'undefined' || typeof AudioWorkletNode == 'undefined') return 0;
    try {
        if (!A.context) {
            try {
                A.context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });
            } catch (e) {
                A.context = new AudioContext({ latencyHint: 'playback' });
            }
            const url = URL.createObjectURL(new Blob([globalThis['show_worklet_source']],
                                                     { type: 'application/javascript' }));
            A.worklet = A.context.audioWorklet.addModule(url);
        }
        A.context.resume();
    } catch (e) {
        return 0;
    }
    const generation = ++A.generation;
    A.pending = [];
    A.queued = 0;
    A.start_frame = -1;
    A.lowest_frames = Infinity;
    A.missing_frames = 0;
    A.failed = false;
    A.longest_gap_ms = 0;
    A.last_refill_ms = performance.now();
    A.worklet.then(() => {
        if (generation != A.generation) return;
        const node = new AudioWorkletNode(A.context, 'show-music', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]
        });
        node.port.onmessage = (e) => {
            if (generation != A.generation) return;
            const m = e.data;
            if (m.start !== undefined) {
                A.start_frame = m.start;
                return;
            }
            A.free.push(m.played);
            A.queued -= m.played.length / 2;
            A.lowest_frames = m.lowest;
            A.missing_frames = m.missing;
            _web_audio_refill();
        };
        node.connect(A.context.destination);
        A.node = node;
        // The first second in one message, so that the worklet holds all of it when it
        // begins: one by one, a busy audio thread began with the first block and took
        // the next ones in as late as 20 ms before it needed them.
        node.port.postMessage(A.pending, A.pending.map((block) => block.buffer));
        A.pending = [];
    }, () => { if (generation == A.generation) A.failed = true; });
    return A.context.sampleRate;
});

// Frames queued and not yet played; -1 once the page has found it cannot play.
EM_JS(int, web_audio_queued_frames, (), {
    const A = globalThis['show_audio'];
    const now = performance.now();
    A.longest_gap_ms = Math.max(A.longest_gap_ms, now - A.last_refill_ms);
    A.last_refill_ms = now;
    return A.failed ? -1 : A.queued;
});

// Sends a rendered block (left then right) to the worklet, or keeps it until the worklet
// exists; its memory is a block the worklet gave back, when there is one.
EM_JS(void, web_audio_send, (const float* block, int frames), {
    const A = globalThis['show_audio'];
    const data = A.free.length ? A.free.pop() : new Float32Array(2 * frames);
    data.set(HEAPF32.subarray(block >> 2, (block >> 2) + 2 * frames));
    A.queued += frames;
    if (A.node) A.node.port.postMessage([data], [data.buffer]);
    else A.pending.push(data);
});

// Seconds of the song heard at now_ms, or NaN (see the top of this file). The frames of
// silence the worklet had to play after the song began hold the song back by as much.
EM_JS(double, web_audio_heard_now, (double now_ms), {
    const A = globalThis['show_audio'];
    if (A.start_frame < 0) return NaN;
    const c = A.context;
    // Nothing later than what the context has rendered can have been heard.
    let at = c.currentTime;
    if (A.gecko) {
        at -= 0.040;  // Firefox's PulseAudio stream: 38 to 40 ms of output latency measured
    } else {
        const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
        if (stamp) {
            // Zero until the output has run; stale (from before a suspension) until it runs
            // again, when currentTime bounds it.
            if (!(stamp.performanceTime > 0 && stamp.contextTime > 0)) return NaN;
            at = Math.min(at, stamp.contextTime + (now_ms - stamp.performanceTime) / 1000);
        }
        if (c.outputLatency > 0) at = Math.min(at, c.currentTime - c.outputLatency);
        // Chromium's audio service holds, from its start on, either no buffer more than it
        // says or one (baseLatency's): which, a page cannot tell. Half of one taken off
        // keeps either within half a buffer.
        at -= (c.baseLatency || 0) / 2;
    }
    return at - (A.start_frame + A.missing_frames) / c.sampleRate;
});

EM_JS(void, web_audio_close, (), {
    const A = globalThis['show_audio'];
    A.generation++;
    if (A.node) {
        A.node.port.onmessage = null;
        A.node.disconnect();
        A.node = null;
    }
    A.pending = [];
    A.free = [];
    A.queued = 0;
    // Closed rather than suspended: Chromium, resuming a suspended context, once in five
    // starts puts its output 10 to 15 ms further from what getOutputTimestamp says than any
    // new context is, which the page's clock cannot see (its picture then 21 to 25 ms behind
    // the music); a new context at the next start is what the first start had. Not at once:
    // with the node gone the context renders silence, which is let through first.
    const generation = A.generation;
    setTimeout(() => {
        if (generation != A.generation) return;
        A.context.close();
        A.context = A.worklet = null;
    }, 250);
});

// clang-format on

void go_silent() {
    end_music_blocks();
    web_audio.state = SoundState::silent;
    web_audio.silent_since_ms = emscripten_get_now();
}

}  // namespace

// Called by the page when the worklet gives a played block back.
extern "C" EMSCRIPTEN_KEEPALIVE void web_audio_refill() { pump_web_audio(); }

void start_web_audio() {
    if (web_audio.state != SoundState::off) return;
    web_audio_define_worklet();
    const int rate = web_audio_open();
    if (rate <= 0 || !start_music_blocks(rate)) {
        go_silent();
        return;
    }
    web_audio.state = SoundState::playing;
    pump_web_audio();
}

void pump_web_audio() {
    if (web_audio.state != SoundState::playing) return;
    int queued = web_audio_queued_frames();
    if (queued < 0) {
        web_audio_close();
        go_silent();
        return;
    }
    for (; queued < lead_frames; queued += music_block_frames) {
        render_music_block(web_audio.block);
        web_audio_send(web_audio.block, music_block_frames);
    }
}

double web_audio_heard(double now_ms) {
    switch (web_audio.state) {
    case SoundState::playing:
        return web_audio_heard_now(now_ms);
    case SoundState::silent:
        return (now_ms - web_audio.silent_since_ms) / 1000.0;
    default:
        return NAN;
    }
}

void stop_web_audio() {
    if (web_audio.state == SoundState::playing) web_audio_close();
    end_music_blocks();
    web_audio.state = SoundState::off;
}
