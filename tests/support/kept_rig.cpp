#include "kept_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {
// Where the keeper finds the pipe it writes the command's status to.
constexpr int kStatusFd = 9;

// The keeper's command line, made before the fork: the child only calls what is safe there.
std::vector<std::string> keeper_words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream launcher(RIG_KEEPER_LAUNCHER);
    for (std::string word; launcher >> word;) words.push_back(word);
    words.insert(words.end(), {RIG_KEEPER, std::to_string(kStatusFd), "/bin/sh", "-c", command});
    return words;
}
}  // namespace

KeptRig start_kept_rig(const std::string& command) {
    KeptRig rig;
    const std::vector<std::string> words = keeper_words(command);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0) return rig;
    const pid_t test = getpid();
    rig.keeper = fork();
    if (rig.keeper == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the test ended before the line above, no signal would ever come.
        if (getppid() != test) _exit(1);
        if (status_pipe[1] == kStatusFd)
            fcntl(kStatusFd, F_SETFD, 0);
        else
            dup2(status_pipe[1], kStatusFd);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(status_pipe[1]);
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = read(status_pipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    close(status_pipe[0]);
    rig.started = rig.keeper > 0 && line == "0";
    return rig;
}

void end_kept_rig(KeptRig& rig) {
    if (rig.keeper <= 0) return;
    kill(rig.keeper, SIGTERM);
    while (waitpid(rig.keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    rig.keeper = -1;
}
