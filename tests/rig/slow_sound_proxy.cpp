// A sound server that answers late: a proxy in front of a real server's unix socket that
// holds each new connection for a while before passing it on, as a busy daemon would.
//
//   slow_sound_proxy SOCKET SERVER_SOCKET SECONDS
//
// Listens on SOCKET until it is killed. Each connection waits SECONDS, is then connected to
// SERVER_SOCKET and from there on passed through both ways as it is, packet by packet with
// the descriptors sent along (the PulseAudio protocol hands over shared memory that way).
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {
const char* server_socket;
double hold_seconds;

bool fill_address(sockaddr_un& address, const char* path) {
    address = {};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path);
    return true;
}

// Up to this many descriptors in one packet: the protocol sends one or two at a time.
constexpr int max_fds = 16;
// A packet of the PulseAudio protocol: a descriptor of five big-endian 32-bit words, the
// first the length of the payload that follows.
constexpr std::size_t descriptor_bytes = 20;
constexpr std::uint32_t max_payload = 64u << 20;

struct Received {
    int fds[max_fds];
    int fd_count = 0;
};

// Exactly `size` bytes, with every descriptor that came along; false at the end or on error.
bool receive_exactly(int from, char* data, std::size_t size, Received& received) {
    alignas(cmsghdr) char control[CMSG_SPACE(max_fds * sizeof(int))];
    for (std::size_t done = 0; done < size;) {
        iovec io{data + done, size - done};
        msghdr in{};
        in.msg_iov = &io;
        in.msg_iovlen = 1;
        in.msg_control = control;
        in.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(from, &in, MSG_CMSG_CLOEXEC);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
        for (cmsghdr* c = CMSG_FIRSTHDR(&in); c; c = CMSG_NXTHDR(&in, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const int count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            for (int i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (received.fd_count < max_fds)
                    received.fds[received.fd_count++] = fd;
                else
                    close(fd);
            }
        }
    }
    return true;
}

// The packet in one message, its descriptors on its first byte: the receiving side takes
// descriptors to belong to the packet it is reading when they arrive.
bool send_packet(int to, const char* data, std::size_t size, const Received& received) {
    alignas(cmsghdr) char control[CMSG_SPACE(max_fds * sizeof(int))];
    iovec io{const_cast<char*>(data), size};
    msghdr out{};
    out.msg_iov = &io;
    out.msg_iovlen = 1;
    if (received.fd_count > 0) {
        out.msg_control = control;
        out.msg_controllen = CMSG_SPACE(received.fd_count * sizeof(int));
        cmsghdr* c = CMSG_FIRSTHDR(&out);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(received.fd_count * sizeof(int));
        std::memcpy(CMSG_DATA(c), received.fds, received.fd_count * sizeof(int));
    }
    ssize_t sent = sendmsg(to, &out, MSG_NOSIGNAL);
    for (std::size_t done = sent > 0 ? static_cast<std::size_t>(sent) : 0;
         sent > 0 && done < size;) {
        sent = send(to, data + done, size - done, MSG_NOSIGNAL);
        if (sent > 0) done += static_cast<std::size_t>(sent);
    }
    return sent > 0;
}

// Passes packets from one socket to the other, whole, until either side ends; then ends
// both. Packets rather than whatever a read returns: a read can join the end of one packet
// to the start of the next, whose descriptors would then arrive a packet early.
void pass_through(int from, int to) {
    std::vector<char> packet(descriptor_bytes);
    for (;;) {
        Received received;
        if (!receive_exactly(from, packet.data(), descriptor_bytes, received)) break;
        std::uint32_t length;
        std::memcpy(&length, packet.data(), sizeof length);
        length = ntohl(length);
        if (length > max_payload) break;
        packet.resize(descriptor_bytes + length);
        const bool whole =
            receive_exactly(from, packet.data() + descriptor_bytes, length, received) &&
            send_packet(to, packet.data(), packet.size(), received);
        for (int i = 0; i < received.fd_count; ++i) close(received.fds[i]);
        if (!whole) break;
    }
    shutdown(from, SHUT_RDWR);
    shutdown(to, SHUT_RDWR);
}

void serve(int client) {
    std::this_thread::sleep_for(std::chrono::duration<double>(hold_seconds));
    sockaddr_un address;
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    if (server >= 0 && fill_address(address, server_socket) &&
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::thread back(pass_through, server, client);
        pass_through(client, server);
        back.join();
    }
    if (server >= 0) close(server);
    close(client);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_sound_proxy SOCKET SERVER_SOCKET SECONDS\n");
        return 2;
    }
    server_socket = argv[2];
    hold_seconds = std::atof(argv[3]);
    sockaddr_un address;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (!fill_address(address, argv[1]) || !fill_address(address, argv[2])) {
        std::fprintf(stderr, "slow_sound_proxy: socket path too long\n");
        return 1;
    }
    fill_address(address, argv[1]);
    unlink(argv[1]);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("slow_sound_proxy");
        return 1;
    }
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client >= 0) std::thread(serve, client).detach();
    }
}
