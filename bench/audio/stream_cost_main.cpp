// CPU per second of playback of the show's stream, in its audio thread and in the sound
// server, against a floor measured in the same run: a client of the same stream that writes
// each request at once from frames rendered in advance. The former frame-by-frame writing
// is measured too, for the record.
//
//   audio_stream_bench [SECONDS]   (5 by default; each client plays 1 s more to settle)
//
// A PulseAudio daemon of the benchmark's own, on a null sink, serves one client at a time;
// each client runs in a child process, as the show's audio thread never ends.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cpu_time.h"
#include "playback_clients.h"

namespace {

struct Cost {
    double client = 0;  // CPU seconds per second of playback
    double server = 0;
};

// CPU used by `thread` (none: -1) and by the server while `seconds` of playback pass.
Cost measure(pthread_t* thread, pid_t server, double seconds) {
    const std::int64_t c0 = thread ? thread_cpu_ns(*thread) : 0, s0 = process_cpu_ns(server),
                       w0 = wall_ns();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const std::int64_t c1 = thread ? thread_cpu_ns(*thread) : 0, s1 = process_cpu_ns(server),
                       w1 = wall_ns();
    const double wall = static_cast<double>(w1 - w0);
    return {static_cast<double>(c1 - c0) / wall, static_cast<double>(s1 - s0) / wall};
}

// Runs one client in a child process and returns what it cost.
Cost run_client(pthread_t (*start)(), pid_t server, double seconds) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        pthread_t thread = start();
        usleep(1000000);
        const Cost cost = measure(&thread, server, seconds);
        if (write(fds[1], &cost, sizeof cost) != sizeof cost) _exit(1);
        _exit(0);  // the audio thread is still iterating; nothing is torn down
    }
    close(fds[1]);
    Cost cost{-1, -1};
    if (read(fds[0], &cost, sizeof cost) != sizeof cost) cost = {-1, -1};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return cost;
}

bool session(const std::string& args) {
    return std::system(("'" RIG_SESSION "' " + args + " >/dev/null 2>&1").c_str()) == 0;
}

void print(const char* name, double value) { std::printf("%s: %.6g\n", name, value); }

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    char dir[] = "/tmp/audio-bench-XXXXXX";
    if (!mkdtemp(dir) || !session(std::string("up '") + dir + "' --no-x")) {
        std::fprintf(stderr, "error: no sound server of our own could be started\n");
        return 1;
    }
    pid_t server = 0;
    std::ifstream(std::string(dir) + "/pulse.pid") >> server;
    setenv("PULSE_SERVER", (std::string("unix:") + dir + "/pulse.socket").c_str(), 1);

    const Cost idle = measure(nullptr, server, seconds);
    const Cost floor = run_client(start_floor_client, server, seconds);
    const Cost show = run_client(start_show_client, server, seconds);
    const Cost per_frame = run_client(start_per_frame_client, server, seconds);
    session(std::string("down '") + dir + "'");
    std::system((std::string("rm -rf '") + dir + "'").c_str());
    if (floor.client <= 0 || show.client < 0 || per_frame.client < 0) {
        std::fprintf(stderr, "error: a client did not play\n");
        return 1;
    }

    print("seconds_measured_per_client", seconds);
    print("server_idle_cpu_per_s", idle.server);
    print("floor_client_cpu_per_s", floor.client);
    print("floor_server_cpu_per_s", floor.server);
    print("show_client_cpu_per_s", show.client);
    print("show_server_cpu_per_s", show.server);
    print("show_client_vs_floor", show.client / floor.client);
    print("show_server_vs_floor", show.server / floor.server);
    print("per_frame_client_cpu_per_s", per_frame.client);
    print("per_frame_server_cpu_per_s", per_frame.server);
    print("per_frame_client_vs_floor", per_frame.client / floor.client);
    print("per_frame_server_vs_floor", per_frame.server / floor.server);
    return 0;
}
