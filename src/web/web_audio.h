#pragma once
// The page's sound: the show's module player rendered ahead on the main thread into a queue
// that an AudioWorklet plays on the browser's audio thread, so that a pause of the main
// thread (a slow frame, garbage collection, a busy machine) never reaches the music; and
// where in the song the viewer's ears are, from the audio context's own output clock.

// From the handler of the user's gesture (the click or key that starts the show): the
// browser lets a page's audio run only from such a handler. Starts the music from the
// beginning of the song; does nothing while it is already started.
void start_web_audio();
// Seconds of the song heard by now_ms (the page's performance clock), the music's place as
// it leaves the speakers: negative before its first sample is heard, not a number while
// the browser cannot tell yet (the song not begun, the output clock not running). When the
// page can make no sound, the seconds since the sound was found impossible, so that the
// picture then runs alone. Asking changes nothing.
double web_audio_heard(double now_ms);
// Once a frame from the main loop: keeps the queue filled ahead of what is played. The
// queue is also refilled whenever the worklet hands a played block back, so the music goes
// on while the page draws no frames (a hidden tab).
void pump_web_audio();
// Escape: the music stops at once and the queue is dropped; the next start begins the song
// again.
void stop_web_audio();
