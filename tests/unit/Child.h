// Running a piece of a test in a child process: for faults that end or limit a process
// (a kill, a file size limit) and for giving up root so permission bits count.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// Runs body in a forked child; returns the child's wait status. body returns the exit code.
template <typename Body>
int inChild(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

inline bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// In a child: root becomes nobody, for whom permission bits count. False when that fails.
inline bool giveUpRoot() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}
