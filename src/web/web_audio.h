#pragma once
// The page's sound: the show's module player rendered ahead on the main thread into a queue
// that an AudioWorklet plays on the browser's audio thread, so that a pause of the main
// thread (a slow frame, garbage collection, a busy machine) never reaches the music.

// Where the sound stands. A page that cannot make sound (no Web Audio, no AudioWorklet, the
// module refused) is `failed`, and the show then runs silent on the page's clock.
enum class WebAudioState {
    off,       // before the first start, and after stop_web_audio
    starting,  // started; the browser has not yet played the first sample
    playing,   // the first sample has been played: the show's clock may start
    failed,
};

// From the handler of the user's gesture (the click or key that starts the show): the
// browser lets a page's audio run only from such a handler. Starts the music from its
// beginning; does nothing unless the state is off.
void start_web_audio();
// Once a frame, from the main loop: keeps the worklet's queue filled ahead of what it plays,
// and notices when the first sample has been played.
void pump_web_audio();
// Escape: the music stops at once and the queue is dropped; the next start begins the song
// again.
void stop_web_audio();
WebAudioState web_audio_state();
// While playing: the moment the song's first sample reached the output, in seconds on the
// page's own clock (performance.now() / 1000, as emscripten_get_now() / 1000 gives), so that
// the show's clock can be started at the same moment as the music.
double web_audio_start_seconds();
