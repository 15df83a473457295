#pragma once
// The page's sound: the show's module player rendered ahead on the main thread into a queue
// that an AudioWorklet plays on the browser's audio thread, so that a pause of the main
// thread (a slow frame, garbage collection, a busy machine) never reaches the music.

// From the handler of the user's gesture (the click or key that starts the show): the
// browser lets a page's audio run only from such a handler. Starts the music from the
// beginning of the song; does nothing while it is already started.
void start_web_audio();
// True once the song's first sample has reached the output, from which moment the show's
// clock may run; also true (at once) when the page can make no sound, and the show then runs
// silent. False before start_web_audio and after stop_web_audio.
bool web_audio_running();
// The moment web_audio_running became true in milliseconds of the page's clock
// (performance.now(), which emscripten_get_now() reads): when the first sample was heard,
// which the browser reports, or when the sound was found impossible. The show's clock
// starts there, so that picture and music begin together.
double web_audio_start_ms();
// Once a frame from the main loop: keeps the queue filled ahead of what is played. The
// queue is also refilled whenever the worklet hands a played block back, so the music goes
// on while the page draws no frames (a hidden tab).
void pump_web_audio();
// Escape: the music stops at once and the queue is dropped; the next start begins the song
// again.
void stop_web_audio();
