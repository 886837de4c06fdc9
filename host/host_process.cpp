/*
 * Starts other programs and lets the programs under one device root find and signal each other
 * through files in its ".run" folder. An owned window class is a flock held on its ".lock" file,
 * with the descriptor kept in a map under a mutex. Requests to come to the front or to switch off
 * are empty files, and whoever removes the file has taken the request. A started program learns
 * its device path and root from its environment.
 */
#include "host/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <map>
#include <thread>
#include <mutex>
#include <vector>

#include "host/host_debug.h"
#include "host/host_file.h"
#include "host/host_library.h"
#include "host/host_settings.h"

extern char** environ;

namespace {

std::mutex gClassMutex;
// The open descriptor is what holds the lock, so it must stay open for as long as its entry is
// listed.
std::map<std::string, int> gClaimed;  // class -> lock file descriptor

// For folders that already exist mkdir just fails, which is the usual case; a real failure shows
// when the caller opens its file.
std::string runFolder() {
    std::string folder = hostDeviceRoot() + "/.run";
    ::mkdir(hostDeviceRoot().c_str(), 0777);
    ::mkdir(folder.c_str(), 0777);
    return folder;
}

std::string classFile(const char* windowClass, const char* suffix) {
    std::u16string wide;
    hostUtf8ToUtf16(windowClass ? windowClass : "", wide);
    std::string safe;
    hostUtf16ToUtf8(hostSafeName(wide).c_str(), safe);
    return runFolder() + "/" + safe + suffix;
}


// Children are reaped in the background so that they leave no zombies; a
// started program runs on by itself, as on the device.
void reapLater(pid_t pid) {
    std::thread([pid] {
        int status;
        ::waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace

bool hostStartProgram(const char16_t* devicePath, const char16_t* parameter) {
    std::string hostPath;
    if (!hostMapPath(devicePath, &hostPath)) return false;
    struct stat st;
    // stat follows links, so a link to an executable passes, while a folder or a file without
    // execute permission is refused.
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(hostPath.c_str(), X_OK) != 0) {
        hostSetLastError(HOST_ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string device, param;
    hostUtf16ToUtf8(devicePath, device);
    if (parameter) hostUtf16ToUtf8(parameter, param);

    // The inherited values of these three variables are left out, so that none stands beside the
    // new one added below.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TQ_MODULE=", 0) != 0 && std::string(*e).rfind("TQ_ROOT=", 0) != 0 &&
            std::string(*e).rfind("TQ_SAID=", 0) != 0)
            env.push_back(*e);
    env.push_back("TQ_MODULE=" + device);
    env.push_back("TQ_ROOT=" + hostDeviceRoot());
    // What this program said about its settings is not said again.
    env.push_back(hostSettingNoticesForChild());
    // These pointers lead into the strings of env, so env must not grow or change from here until
    // the spawn has returned.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{hostPath.data()};
    if (!param.empty()) argv.push_back(param.data());
    argv.push_back(nullptr);

    pid_t pid;
    if (::posix_spawn(&pid, hostPath.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        hostSetLastError(HOST_ERROR_ACCESS_DENIED);
        return false;
    }
    reapLater(pid);
    return true;
}

std::u16string hostModuleDevicePath() {
    std::string module = hostSetting("MODULE", "");
    if (module.empty()) {
        std::string exe = hostProgramFile();
        size_t slash = exe.find_last_of('/');
        module = "\\Windows\\" + (slash == std::string::npos ? exe : exe.substr(slash + 1)) + ".exe";
    }
    std::u16string wide;
    hostUtf8ToUtf16(module, wide);
    return wide;
}


bool hostClaimWindowClass(const char* windowClass) {
    std::lock_guard<std::mutex> lock(gClassMutex);
    // Claims are not counted: a class claimed twice is given up by one release.
    if (gClaimed.count(windowClass)) return true;
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // on after this process has ended.
    int fd = ::open(classFile(windowClass, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Does not wait for another owner. The kernel drops the lock when its holder dies, so a crash
    // leaves the file behind but not the claim.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    gClaimed[windowClass] = fd;
    return true;
}

void hostReleaseWindowClass(const char* windowClass) {
    std::lock_guard<std::mutex> lock(gClassMutex);
    auto it = gClaimed.find(windowClass);
    if (it == gClaimed.end()) return;
    ::close(it->second);  // drops the lock
    gClaimed.erase(it);
}

bool hostWindowClassExists(const char* windowClass) {
    {
        std::lock_guard<std::mutex> lock(gClassMutex);
        if (gClaimed.count(windowClass)) return true;
    }
    // Opened without O_CREAT, so asking about a class nobody has claimed leaves no lock file.
    int fd = ::open(classFile(windowClass, ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // If the lock can be had, nobody owned the class; closing the descriptor gives it straight
    // back.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Several requests made before the owner looks leave one file and are answered as one.
void hostBringWindowClassToFront(const char* windowClass) {
    int fd = ::open(classFile(windowClass, ".front").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

bool hostTakeFrontRequest(const char* windowClass) {
    return ::unlink(classFile(windowClass, ".front").c_str()) == 0;
}

std::vector<std::string> hostHeldWindowClasses() {
    std::vector<std::string> held;
    const std::string folder = hostDeviceRoot() + "/.run";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return held;
    const std::string suffix = ".lock";
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // "MAIN.lock" gives "MAIN"; a bare ".lock" is skipped. The file may outlive its owner, so
        // each name is still checked for a held lock.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string windowClass = name.substr(0, name.size() - suffix.size());
        if (hostWindowClassExists(windowClass.c_str())) held.push_back(windowClass);
    }
    ::closedir(dir);
    return held;
}

namespace {
// Without making the run folder: the loops of every program ask twice a
// second, and asking must stay one failing call when there is nothing.
std::string switchOffFile() { return hostDeviceRoot() + "/.run/switch-off"; }
}  // namespace

void hostRequestSwitchOff() {
    // Makes the folder first, since switchOffFile only builds the name.
    runFolder();
    int fd = ::open(switchOffFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

// When several programs ask at once, only one can remove the file, so only one gets true.
bool hostTakeSwitchOffRequest() { return ::unlink(switchOffFile().c_str()) == 0; }
bool hostSwitchOffRequested() { return ::access(switchOffFile().c_str(), F_OK) == 0; }
void hostClearSwitchOffRequest() { ::unlink(switchOffFile().c_str()); }

// Only these two streams are flushed; _exit drops what other stdio streams still buffer.
void hostEndProcess(uint32_t exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(static_cast<int>(exitCode));
}
