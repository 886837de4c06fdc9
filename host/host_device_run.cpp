#include "host/host_device_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_debug.h"
#include "host/host_power.h"
#include "host/host_process.h"
#include "host/host_settings.h"

extern char** environ;

namespace {

std::string runFolder() {
    const std::string folder = hostDeviceRoot() + "/.run";
    ::mkdir(hostDeviceRoot().c_str(), 0777);
    ::mkdir(folder.c_str(), 0777);
    return folder;
}

// The runner's lock: held while a device runs on this root, with its pid
// inside for the message a second start gives.
std::string pidFile() { return runFolder() + "/device.pid"; }

std::string runnerPid() {
    std::ifstream in(pidFile());
    std::string pid;
    std::getline(in, pid);
    return pid;
}

bool runnerHoldsRoot() {
    const int fd = ::open(pidFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

std::string programName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? "a program" : name;
}

// The start-up program in a process group of its own: Ctrl-C at the
// terminal reaches the runner only, which switches the device off through
// the programs' own quit path rather than killing them mid-write. What it
// starts stays in that group.
pid_t startProgram(const std::string& program) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TQ_SAID=", 8) != 0) env.push_back(*e);
    env.push_back(hostSettingNoticesForChild());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, envp.data());
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        hostTerminalLine("device: " + program + " cannot be started (" + std::strerror(error) + ")");
        return -1;
    }
    return pid;
}

bool lastRecordIs(const std::vector<std::string>& records, size_t before, const char* event) {
    return records.size() > before && records.back().find(std::string(" ") + event) != std::string::npos;
}

}  // namespace

bool hostDeviceAlreadyRunning() {
    const bool runner = runnerHoldsRoot();
    // Programs started by hand hold their window classes without a runner.
    const std::vector<std::string> classes = hostHeldWindowClasses();
    if (!runner && classes.empty()) return false;
    for (const std::string& c : classes) hostBringWindowClassToFront(c.c_str());
    std::string line = "device: a device already runs on " + hostDeviceRoot();
    const std::string pid = runner ? runnerPid() : "";
    if (!pid.empty()) line += " (pid " + pid + ")";
    line += classes.empty() ? "; this start ends" : "; its window is asked to the front and this start ends";
    hostTerminalLine(line);
    return true;
}

int hostRunDevice(const std::string& startupProgram) {
    hostCheckSettings();

    // One device per root, held for the runner's life (not inherited).
    const int lock = ::open(pidFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        if (!hostDeviceAlreadyRunning()) hostTerminalLine("device: another start holds " + pidFile());
        return 1;
    }
    if (!hostHeldWindowClasses().empty()) {
        hostDeviceAlreadyRunning();
        if (lock >= 0) ::close(lock);
        return 1;
    }
    const std::string self = std::to_string(::getpid());
    if (lock >= 0 && (::ftruncate(lock, 0) != 0 || ::write(lock, (self + "\n").data(), self.size() + 1) < 0))
        hostDebugOutputUtf8("device.pid cannot be written\r\n");

    const bool headless = hostHeadless() || (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"));
    if (headless) {
        hostTerminalLine("device: runs headless on " + hostDeviceRoot() + " (pid " + self + ", " +
                         (hostHeadless() ? "TQ_HEADLESS=1" : "no desktop display") +
                         "): no window shows it; its frames stay in the programs' memory, saved by the 'shot "
                         "<file.png>' lines of an input script (TQ_INPUT=<script>, docs/architecture.md). Ctrl-C or "
                         "kill -TERM " + self + " switches it off");
        hostSettingNoticeSaid("display");
    } else {
        hostTerminalLine("device: runs on " + hostDeviceRoot() + " (pid " + self + "); Ctrl-C, kill -TERM " + self +
                         " or closing the window switches it off");
    }

    // Programs whose starter has ended become the runner's children, so it
    // sees every one of them end, through every hand-over.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&signals, s);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);

    hostClearSwitchOffRequest();
    size_t recordsBefore = hostPowerRecord().size();
    pid_t group = startProgram(startupProgram);
    int status = group > 0 ? 0 : 1;
    int requests = 0;
    while (group > 0) {
        bool ended = false, none = false;
        for (;;) {
            // Named before it is reaped, while its process entry is still there.
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
                none = errno == ECHILD;
                break;
            }
            if (info.si_pid == 0) break;
            const std::string name = programName(info.si_pid);
            int wait = 0;
            if (::waitpid(info.si_pid, &wait, 0) != info.si_pid) continue;
            ended = true;
            if (WIFSIGNALED(wait)) {
                status = 128 + WTERMSIG(wait);
                if (requests < 2)
                    hostTerminalLine("device: " + name + " (pid " + std::to_string(info.si_pid) + ") was ended by " +
                                     "signal " + std::to_string(WTERMSIG(wait)) + " (" + strsignal(WTERMSIG(wait)) +
                                     ")");
            } else {
                status = WEXITSTATUS(wait);
                if (status != 0)
                    hostTerminalLine("device: " + name + " (pid " + std::to_string(info.si_pid) +
                                     ") ended with exit code " + std::to_string(status));
            }
        }
        if (none) {
            const std::vector<std::string> records = hostPowerRecord();
            if (requests < 2 && lastRecordIs(records, recordsBefore, "reboot")) {
                // The device starts again from its start-up program.
                recordsBefore = records.size();
                group = startProgram(startupProgram);
                if (group < 0) status = 1;
                continue;
            }
            if (requests < 2 && !lastRecordIs(records, recordsBefore, "power-off"))
                hostTerminalLine("device: every program has ended without switching the device off");
            break;
        }
        // A program that took the request and then ended was handing over:
        // the one it started takes the request again.
        if (requests == 1 && ended && !hostSwitchOffRequested()) hostRequestSwitchOff();

        const struct timespec pause = {0, 200 * 1000 * 1000};
        siginfo_t info{};
        const int sig = ::sigtimedwait(&signals, &info, &pause);
        if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
            ++requests;
            if (requests == 1) {
                hostTerminalLine(std::string("device: switching off (SIG") + sigabbrev_np(sig) +
                                 "), as holding the right key does; a second Ctrl-C ends every program at once");
                hostRequestSwitchOff();
            } else {
                if (requests == 2) hostTerminalLine("device: every program ends at once; what they had not saved is lost");
                ::kill(-group, SIGKILL);
            }
        }
    }
    hostClearSwitchOffRequest();
    if (lock >= 0) ::close(lock);
    // After the second request the runner killed them itself: a child a
    // program had not yet reaped (its sleep, say) can end cleanly after the
    // program and must not make the forced end look like a clean one.
    if (requests >= 2) return 128 + SIGKILL;
    return status;
}
