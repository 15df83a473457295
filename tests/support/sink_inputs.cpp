/*
 * Takes one snapshot of the server's playback streams by turning a PulseAudio main loop by hand.
 * Callbacks run only inside pa_mainloop_iterate, so list_sink_inputs iterates first until the
 * context is ready, then until on_sink_input marks the shared Listing done.
 */
#include "sink_inputs.h"

#include <pulse/introspect.h>
#include <pulse/mainloop.h>

namespace {

struct Listing {
    std::vector<SinkInput> inputs;
    bool done = false;
};

// Called with eol 0 for each stream, then once with eol nonzero, at the list's end or on an error.
// That last call carries no stream, so eol is tested before info is touched.
void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto* listing = static_cast<Listing*>(userdata);
    if (eol) {
        listing->done = true;
        return;
    }
    listing->inputs.push_back({info->name ? info->name : "", info->sample_spec, info->corked != 0});
}

bool wait_ready(pa_mainloop* loop, pa_context* context) {
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) return true;
        // Failed or terminated: no further iteration would make it ready.
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0) return false;
    }
}

}  // namespace

std::vector<SinkInput> list_sink_inputs() {
    Listing listing;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "audio test");
    // NOAUTOSPAWN: a server that is not running is not started by asking.
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    if (wait_ready(loop, context)) {
        pa_operation* op = pa_context_get_sink_input_info_list(context, on_sink_input, &listing);
        while (op && !listing.done && pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
        }
        if (op) pa_operation_unref(op);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return listing.inputs;
}
