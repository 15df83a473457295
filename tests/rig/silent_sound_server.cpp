// A sound server that takes every connection and then says nothing, as a hung daemon
// would: a client waits for an answer that never comes.
//
//   silent_sound_server SOCKET
//
// Listens on the unix socket SOCKET until it is killed; connections are accepted and held
// open, and nothing is ever read from or written to them.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: silent_sound_server SOCKET\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "silent_sound_server: socket path too long: %s\n", argv[1]);
        return 1;
    }
    std::strcpy(address.sun_path, argv[1]);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(argv[1]);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("silent_sound_server");
        return 1;
    }
    // The descriptors are never closed: a closed connection would be an answer.
    for (;;) accept(listener, nullptr, nullptr);
}
