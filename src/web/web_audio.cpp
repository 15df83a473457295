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
#include "web/web_audio.h"

#include <emscripten.h>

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

enum class SoundState { off, starting, running, silent };

struct WebAudio {
    SoundState state = SoundState::off;
    double start_ms = 0.0;
    float block[2 * music_block_frames] = {};
};
WebAudio web_audio;

// The worklet: it plays the blocks it is sent (each message an array of them), in order, and sends
// each one back once played so that its memory is used again; before the first block and whenever
// the queue runs dry it plays silence. It tells the page the frame of the audio clock at which the
// song began, and, with each block given back, the fewest frames it has held in hand since then
// (how close the main thread's pauses came to an underrun) and how many frames it had to fill with
// silence.
// clang-format off
EM_JS(void, web_audio_define_worklet, (), {
    if (Module.show_worklet_source) return;
    Module.show_worklet_source = `
class ShowMusic extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = [];
        this.block = null;
        this.at = 0;
        this.started = false;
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
        while (i < n) {
            if (!this.block) {
                if (this.queue.length == 0) break;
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

// The audio context, made at the first start inside the user's gesture and kept for the
// next ones; the sample rate it runs at, or 0 when the page cannot play sound. The worklet's
// node is made anew at each start, once its module has loaded; blocks sent before then wait.
EM_JS(int, web_audio_open, (), {
    const A = Module.show_audio = Module.show_audio || {
        context: null, worklet: null, node: null, generation: 0, free: [], pending: [],
        queued: 0, start_frame: -1, start_ms: 0, lowest_frames: Infinity, missing_frames: 0,
        failed: false, longest_gap_ms: 0, last_refill_ms: 0
    };
    if (typeof AudioContext == 'undefined' || typeof AudioWorkletNode == 'undefined') return 0;
    try {
        if (!A.context) {
            try {
                A.context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });
            } catch (e) {
                A.context = new AudioContext({ latencyHint: 'playback' });
            }
            const url = URL.createObjectURL(new Blob([Module.show_worklet_source],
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
    A.start_ms = 0;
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
                // Put on the page's clock as soon as it is told, through the context's
                // output timestamp, which includes the output's latency: the moment the
                // song's first sample is heard.
                A.start_frame = m.start;
                const at = m.start / A.context.sampleRate;
                const stamp = A.context.getOutputTimestamp ? A.context.getOutputTimestamp() : {};
                if (stamp.performanceTime > 0) {
                    A.start_ms = stamp.performanceTime + (at - stamp.contextTime) * 1000;
                } else {
                    const latency = A.context.outputLatency || A.context.baseLatency || 0;
                    A.start_ms = performance.now() + (at - A.context.currentTime + latency) * 1000;
                }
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
    const A = Module.show_audio;
    const now = performance.now();
    A.longest_gap_ms = Math.max(A.longest_gap_ms, now - A.last_refill_ms);
    A.last_refill_ms = now;
    return A.failed ? -1 : A.queued;
});

// Sends a rendered block (left then right) to the worklet, or keeps it until the worklet
// exists; its memory is a block the worklet gave back, when there is one.
EM_JS(void, web_audio_send, (const float* block, int frames), {
    const A = Module.show_audio;
    const data = A.free.length ? A.free.pop() : new Float32Array(2 * frames);
    data.set(HEAPF32.subarray(block >> 2, (block >> 2) + 2 * frames));
    A.queued += frames;
    if (A.node) A.node.port.postMessage([data], [data.buffer]);
    else A.pending.push(data);
});

// The page's clock at the first sample's output, 0 until the worklet has begun the song.
EM_JS(double, web_audio_first_sample_ms, (), { return Module.show_audio.start_ms; });

EM_JS(void, web_audio_close, (), {
    const A = Module.show_audio;
    A.generation++;
    if (A.node) {
        A.node.port.onmessage = null;
        A.node.disconnect();
        A.node = null;
    }
    A.pending = [];
    A.free = [];
    A.queued = 0;
    // Suspended at once, the context would keep what it had already handed to the sound
    // server (some 20 ms of the song) and play it first when started again; with the node
    // gone it renders silence, which is let through before the context is suspended.
    const generation = A.generation;
    setTimeout(() => { if (generation == A.generation) A.context.suspend(); }, 250);
});

// clang-format on

void go_silent() {
    end_music_blocks();
    web_audio.state = SoundState::silent;
    web_audio.start_ms = emscripten_get_now();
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
    web_audio.state = SoundState::starting;
    web_audio.start_ms = 0.0;
    pump_web_audio();
}

void pump_web_audio() {
    if (web_audio.state != SoundState::starting && web_audio.state != SoundState::running) return;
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

bool web_audio_running() {
    if (web_audio.state == SoundState::starting) {
        pump_web_audio();
        const double heard_ms = web_audio_first_sample_ms();
        if (heard_ms > 0.0 && emscripten_get_now() >= heard_ms) {
            web_audio.start_ms = heard_ms;
            web_audio.state = SoundState::running;
        }
    }
    return web_audio.state == SoundState::running || web_audio.state == SoundState::silent;
}

double web_audio_start_ms() { return web_audio.start_ms; }

void stop_web_audio() {
    if (web_audio.state == SoundState::starting || web_audio.state == SoundState::running)
        web_audio_close();
    end_music_blocks();
    web_audio.state = SoundState::off;
}
