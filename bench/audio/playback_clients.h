#pragma once
// The three ways of feeding the server whose cost is compared. Each starts playing and
// returns the thread that iterates its PulseAudio loop; none ever stops.

#include <pthread.h>

// The show itself: start_audio_output, create_module_player, resume_audio.
pthread_t start_show_client();
// The show's stream and player, with the former write callback: one pa_stream_write per
// 8-byte frame, each copied by libpulse.
pthread_t start_per_frame_client();
// The floor: the same stream, each request written at once from frames rendered in advance.
pthread_t start_floor_client();
