#pragma once
// The music as the page plays it: the show's module player from the start of the song, in
// blocks of frames at the show's playback gain, as the native write callback and capture
// render them, laid out as the worklet's output channels want them.

// 2048 frames (43 ms at 48 kHz): sixteen of the worklet's render quanta, few enough blocks
// a second (23) for their messages to cost nothing, small enough to refill the queue finely.
inline constexpr int music_block_frames = 2048;

// A new player at the start of the song, rendering at `rate` frames a second (the audio
// context's); any earlier one is given back. False when the replayer refuses the module.
bool start_music_blocks(int rate);
// The next block: music_block_frames left samples, then as many right ones.
void render_music_block(float* block);
// Gives the player back; the next start begins the song again.
void end_music_blocks();
