/*
 * Keeps one text file below the device root in step with a remembered copy of its identity and
 * content. Lock takes the mutex and then an flock on a side file; Read, Write and Changed share
 * the remembered state and belong between Lock and Unlock. Read fills that state, Changed compares
 * it with a fresh stat, and Write consults it to skip needless work before replacing the file by a
 * rename.
 */
#include "host/host_text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "host/host_settings.h"

namespace {

constexpr off_t kMaxTextBytes = 4 << 20;

// The path is part of the comparison, so a moved device root counts as a change. A missing file
// leaves the other fields at their defaults, so two looks at the same missing file compare equal.
struct Identity {
    std::string path;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const std::string& path, const struct stat* st) {
    Identity id;
    id.path = path;
    if (st) {
        id.exists = true;
        id.dev = st->st_dev;
        id.ino = st->st_ino;
        id.size = st->st_size;
        id.mtimeNs = static_cast<long long>(st->st_mtim.tv_sec) * 1000000000LL + st->st_mtim.tv_nsec;
    }
    return id;
}

Identity statIdentity(const std::string& path) {
    struct stat st;
    return identityOf(path, stat(path.c_str(), &st) == 0 ? &st : nullptr);
}

}  // namespace

std::string hostTrim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> hostTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Bounded by the text: every pass consumes at least one character.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        lines.push_back(hostTrim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos)));
        // Blank lines are kept so that the numbering holds: "a\n\nb" gives three elements, while
        // "a\n" gives one because pos then equals the size.
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

struct CHostTextFile::Impl {
    std::string relative;
    std::mutex mutex;
    // The inter-process lock: a lock file beside the text file. flock locks
    // belong to an open file, which a forked child shares, so a child opens
    // its own.
    int lockFd = -1;
    std::string lockPath;
    pid_t lockPid = 0;
    Identity known;      // what was last read or written
    bool knownValid = false;
    std::string knownText;
};

CHostTextFile::CHostTextFile(const char* relativePath) : m_impl(new Impl) { m_impl->relative = relativePath; }

CHostTextFile::~CHostTextFile() {
    if (m_impl->lockFd >= 0) ::close(m_impl->lockFd);
    delete m_impl;
}

std::string CHostTextFile::HostPath() const { return hostDeviceRoot() + "/" + m_impl->relative; }

void CHostTextFile::Lock() {
    // The mutex comes first: it guards lockFd, and flock alone would not keep out threads that
    // share this one open file.
    m_impl->mutex.lock();
    std::string path = HostPath();
    std::string lockPath = path + ".lock";
    // After a fork the descriptor is closed, not unlocked: LOCK_UN here would drop the parent's
    // lock too.
    if (m_impl->lockFd >= 0 && (m_impl->lockPath != lockPath || m_impl->lockPid != getpid())) {
        ::close(m_impl->lockFd);
        m_impl->lockFd = -1;
    }
    if (m_impl->lockFd < 0) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        m_impl->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        m_impl->lockPath = lockPath;
        m_impl->lockPid = getpid();
    }
    // Without a lock file (a read-only root) only this process is excluded.
    if (m_impl->lockFd >= 0) {
        while (flock(m_impl->lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void CHostTextFile::Unlock() {
    // Released before the mutex; the other way round, a thread that had just locked the shared
    // descriptor would lose its lock to this call.
    if (m_impl->lockFd >= 0) flock(m_impl->lockFd, LOCK_UN);
    m_impl->mutex.unlock();
}

bool CHostTextFile::Changed() { return !m_impl->knownValid || !(statIdentity(HostPath()) == m_impl->known); }

bool CHostTextFile::Read(std::string* text) {
    std::string path = HostPath();
    // Until the read succeeds the file is noted as missing, so after a failure Changed stays false
    // for an absent file and turns true once stat finds one.
    m_impl->known = identityOf(path, nullptr);
    m_impl->knownValid = true;
    m_impl->knownText.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // fstat looks at the opened file, so identity and content belong together even if another file
    // is renamed over the path meanwhile.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxTextBytes;
    std::string data;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < data.size()) {
            ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        data.resize(got);
        m_impl->known = identityOf(path, &st);
    }
    ::close(fd);
    if (!ok) return false;
    m_impl->knownText = data;
    *text = std::move(data);
    return true;
}

bool CHostTextFile::Write(const std::string& text) {
    std::string path = HostPath();
    // Equal text is not enough: the stat must match as well, or an outside edit since the last
    // read would be left in place.
    if (m_impl->knownValid && m_impl->known.exists && m_impl->known.path == path && m_impl->knownText == text &&
        statIdentity(path) == m_impl->known)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Staying in the same directory keeps the rename within one file system, where it swaps the
    // file in one step.
    std::string temp = path + ".new" + std::to_string(getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    m_impl->known = statIdentity(path);
    m_impl->knownValid = true;
    m_impl->knownText = text;
    return true;
}
