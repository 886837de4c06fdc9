/*
 * Gives the test programs a throwaway device root, a capture of debug text, a shell command runner
 * and counters for a file's mappings and descriptors. TempDeviceRoot and DebugCapture change state
 * of the host layer in their constructors and undo it in their destructors, so their scope decides
 * how long the change lasts. Nested roots must end in reverse order, since each one puts back the
 * root it found.
 */
#include "tests/support/test_support.h"

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "host/host_debug.h"
#include "host/host_settings.h"

namespace fs = std::filesystem;

int mappingsOfFile(const std::string& path) {
    std::error_code error;
    // The kernel lists resolved paths, so links are resolved here as well. A file that does not
    // exist counts as 0.
    const std::string target = fs::canonical(path, error).string();
    if (error) return 0;
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    // address perms offset dev inode path: the path is the rest of the line.
    for (std::string line; std::getline(maps, line);) {
        // The fields before the path hold no slash, so the first one starts it. The whole rest of
        // the line must match; a longer path with the same beginning does not count. A loaded
        // library usually counts several times, once per mapped segment.
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.compare(slash, std::string::npos, target) == 0) ++count;
    }
    return count;
}

int descriptorsOfFile(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) return 0;
    int count = 0;
    // The iteration itself holds a descriptor, but that one names the directory and is not
    // counted.
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
        // A separate error per entry, so one link that cannot be read gives an empty path, matches
        // nothing and does not end the loop.
        std::error_code unreadable;
        if (fs::read_symlink(fd.path(), unreadable) == target) ++count;
    }
    return count;
}

std::string makeTempDir(const char* tag) {
    std::string base = fs::temp_directory_path().string() + "/tq-" + tag + "-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
    // zero.
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

void removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

TempDeviceRoot::TempDeviceRoot() {
    // Has to be read before the new root replaces it.
    m_previous = hostSetting("ROOT", "");
    m_path = makeTempDir("root");
    hostSetDeviceRoot(m_path);
}

TempDeviceRoot::~TempDeviceRoot() {
    hostSetSetting("ROOT", m_previous.empty() ? nullptr : m_previous.c_str());
    removeTree(m_path);
}

void TempDeviceRoot::writeFile(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(m_path) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDeviceRoot::readFile(const std::string& relative) const {
    std::ifstream in(fs::path(m_path) / relative, std::ios::binary);
    std::ostringstream ss;
    // A missing file gives an empty string, just as an empty file does; exists() tells them apart.
    ss << in.rdbuf();
    return ss.str();
}

bool TempDeviceRoot::exists(const std::string& relative) const { return fs::exists(fs::path(m_path) / relative); }

struct DebugCapture::Impl {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

DebugCapture::DebugCapture() : m_impl(new Impl) {
    Impl* impl = m_impl;
    // The sink holds the bare Impl pointer. The lock lets text arrive from one thread while
    // another reads the lines.
    hostSetDebugSink([impl](const std::string& text) {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->lines.push_back(text);
    });
}

DebugCapture::~DebugCapture() {
    // The sink goes first, because it would otherwise keep a pointer to the deleted Impl.
    hostSetDebugSink({});
    delete m_impl;
}

std::vector<std::string> DebugCapture::lines() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->lines;
}

std::string DebugCapture::all() const {
    std::string s;
    for (const auto& l : lines()) s += l;
    return s;
}

std::string testDataDir() {
    const char* d = std::getenv("TQ_TEST_DATA");
    // The environment variable wins over the folder compiled into the program.
    return d ? d : TQ_TEST_DATA_DIR;
}

std::string capturesDir() { return testDataDir() + "/captures"; }

// SDL keeps its session-bus connection for the life of the process once its
// video part has started; that is the library's state, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

ProcessRun runProcess(const std::string& command) {
    ProcessRun r;
    FILE* out = popen((command + " 2>&1").c_str(), "r");
    // The status stays -1 when the command could not be started; otherwise it is the raw wait
    // status, to be taken apart with WIFEXITED and its relatives.
    if (!out) return r;
    char buf[256];
    while (fgets(buf, sizeof buf, out)) r.said += buf;
    r.status = pclose(out);
    return r;
}
