#pragma once
// Power cuts for storage tests: a forked child saves and reports what it
// did through a pipe, one fixed-size record per write, and is killed with
// SIGKILL at a chosen moment, as a battery pulled mid-save.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Sends one report to the parent; a child that cannot report ends at once.
template <typename Report>
void powerCutSend(int fd, const Report& report) {
    if (write(fd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) _exit(10);
}

// Runs child(fd) in a new process (it must never return), kills it after
// delayMicros and collects every report it sent. Empty error when the child
// died by the kill; else what went wrong.
template <typename Report>
std::string powerCutRun(uint32_t delayMicros, const std::function<void(int fd)>& child,
                        std::vector<Report>* reports) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
        _exit(11);
    }
    close(fds[1]);
    usleep(delayMicros);
    kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "child lost";
    Report r;
    while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) reports->push_back(r);
    close(fds[0]);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "";
    return "the child gave up by itself, code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}
