/*
 * Serves the device's file calls from the host's POSIX file system. A device path is converted to
 * UTF-8, split into elements and matched element by element against what is on disk, and the POSIX
 * call then runs on the resulting host path. An open file is the plain descriptor, whereas a
 * folder listing is a snapshot held in a mutex-guarded table from hostFindFirst until
 * hostFindClose. The test switches for free space, slow writes and a failing folder are
 * process-wide: hostFileWrite obeys all three, hostFileSeek only the failing folder and
 * hostDiskFreeSpace only the free-space figure.
 */
#include "host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/host_debug.h"
#include "host/host_settings.h"

namespace {

// Call it straight after the failing system call, since a library call in between may overwrite
// errno.
void setErrno() { hostSetLastError(hostErrorFromErrno(errno)); }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only: the bytes of other UTF-8 characters must be identical, so an accented
// letter still matches in its own case alone.
bool equalsIgnoreCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Finds the entry of `folder` that equals `name` ignoring case; the exact
// spelling wins when present.
std::string resolveElement(const std::string& folder, const std::string& name) {
    struct stat st;
    std::string exact = folder + "/" + name;
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // present.
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* dir = opendir(folder.c_str());
    // With no folder to search, the name is kept as typed and the caller's own system call reports
    // the error.
    if (!dir) return name;
    std::string found = name;
    while (dirent* e = readdir(dir)) {
        if (equalsIgnoreCase(name, e->d_name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Cuts at either slash and drops empty and "." elements, so "\log\\a.blg" gives "log" and "a.blg".
// Any ".." is refused, even in "a\..\b", which would stay below the root. After a refusal the
// vector may already hold the earlier elements.
bool splitDevicePath(const std::string& utf8, std::vector<std::string>* elements) {
    std::string cur;
    auto flush = [&]() -> bool {
        if (cur.empty() || cur == ".") {
            cur.clear();
            return true;
        }
        if (cur == "..") return false;
        elements->push_back(cur);
        cur.clear();
        return true;
    };
    for (char c : utf8) {
        if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            cur += c;
        }
    }
    // The last element has no slash after it, so it is flushed here.
    return flush();
}

// Each element is looked up in the folder resolved so far, so the order of the loop matters. An
// empty list yields the device root itself, and *hostPath is written only on success.
bool mapElements(const std::vector<std::string>& elements, std::string* hostPath, bool createFolders) {
    std::string path = hostDeviceRoot();
    for (size_t i = 0; i < elements.size(); ++i) {
        // Appended in two steps: GCC 12 warns falsely (-Wrestrict) about
        // literal + string inlined into an append.
        std::string element = resolveElement(path, elements[i]);
        path += '/';
        path += element;
        // The last element is never created: for "log\a.blg" only "log" is made. A folder that
        // exists already is fine, hence the EEXIST exception.
        if (createFolders && i + 1 < elements.size()) {
            if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                setErrno();
                return false;
            }
        }
    }
    *hostPath = path;
    return true;
}

// From 0 up it is the number of bytes left, which hostFileWrite counts down; -1 means no override.
std::atomic<int64_t> gFreeOverride{-2};  // -2: not read from the setting yet
std::atomic<uint32_t> gWriteChunk{0};
std::atomic<uint32_t> gWritePauseUs{0};
// Lets writes and seeks skip the readlink and the lock while no failing folder is set.
std::atomic<bool> gFailingSet{false};
std::mutex gFailingMutex;
std::string gFailingFolder;  // resolved host path, ends with '/'

// True when the open file lies below the failing folder.
bool inFailingFolder(HostFile file) {
    if (!gFailingSet) return false;
    char link[64];
    // A descriptor does not carry its path, but on Linux this /proc link names the file it has
    // open, with symbolic links already resolved.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<int>(file));
    char target[4096];
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    // readlink does not terminate its result; the buffer size passed above keeps one byte free for
    // this.
    target[n] = 0;
    std::lock_guard<std::mutex> lock(gFailingMutex);
    return !gFailingFolder.empty() && std::strncmp(target, gFailingFolder.c_str(), gFailingFolder.size()) == 0;
}

// One listing: all matches are collected and sorted up front, and next is the index of the entry
// to hand out next.
struct FindState {
    std::vector<HostFindData> entries;
    size_t next = 0;
};
// Guards both gFinds and gNextFind.
std::mutex gFindMutex;
std::map<HostFind, FindState> gFinds;
HostFind gNextFind = 1;

char16_t lower16(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

// Text that cannot be converted gives HOST_ERROR_INVALID_NAME, while a path refused for ".." gives
// HOST_ERROR_ACCESS_DENIED in hostMapPathUtf8.
bool hostMapPath(const char16_t* devicePath, std::string* hostPath, bool createFolders) {
    std::string utf8;
    if (!devicePath || !hostUtf16ToUtf8(devicePath, utf8)) {
        hostSetLastError(HOST_ERROR_INVALID_NAME);
        return false;
    }
    return hostMapPathUtf8(utf8.c_str(), hostPath, createFolders);
}

bool hostMapPathUtf8(const char* devicePath, std::string* hostPath, bool createFolders) {
    std::vector<std::string> elements;
    if (!devicePath || !splitDevicePath(devicePath, &elements)) {
        hostSetLastError(HOST_ERROR_ACCESS_DENIED);
        return false;
    }
    return mapElements(elements, hostPath, createFolders);
}

// The sharing mode and attributes are ignored, so an open never fails because of another handle's
// sharing mode.
HostFile hostFileOpen(const char16_t* path, uint32_t access, uint32_t /*share*/, uint32_t creation,
                      uint32_t /*attributes*/) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return HOST_INVALID_FILE;
    // Keeps the descriptor from being inherited by a program started with exec.
    int flags = O_CLOEXEC;
    bool rd = access & HOST_GENERIC_READ, wr = access & HOST_GENERIC_WRITE;
    flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (creation) {
        case HOST_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case HOST_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case HOST_OPEN_EXISTING: break;
        case HOST_OPEN_ALWAYS: flags |= O_CREAT; break;
        case HOST_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: hostSetLastError(HOST_ERROR_INVALID_PARAMETER); return HOST_INVALID_FILE;
    }
    if ((flags & (O_CREAT | O_TRUNC)) && !wr) {
        // The device OS creates files opened for reading only as well; do so.
        if (!rd) flags = (flags & ~O_ACCMODE) | O_RDONLY;
    }
    int fd = ::open(hp.c_str(), flags, 0666);
    if (fd < 0) {
        setErrno();
        return HOST_INVALID_FILE;
    }
    struct stat st;
    // POSIX lets a folder be opened for reading, so the kind is checked after the open and a
    // folder is turned away.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        hostSetLastError(HOST_ERROR_ACCESS_DENIED);
        return HOST_INVALID_FILE;
    }
    hostSetLastError(HOST_ERROR_SUCCESS);
    return fd;
}

bool hostFileClose(HostFile file) {
    if (file < 0 || ::close(file) != 0) {
        hostSetLastError(HOST_ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

// Repeats read until count bytes have arrived or the file ends. Reaching the end is success with a
// smaller *done, and bytes read before an error are still reported.
bool hostFileRead(HostFile file, void* buffer, uint32_t count, uint32_t* done) {
    uint32_t total = 0;
    bool ok = true;
    while (total < count) {
        ssize_t n = ::read(file, static_cast<char*>(buffer) + total, count - total);
        if (n < 0) {
            // A signal arrived before any data was moved, so the same read is tried again.
            if (errno == EINTR) continue;
            setErrno();
            ok = false;
            break;
        }
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (done) *done = total;
    return ok;
}

// The override figure, read from the setting on first use; -1 when unset.
int64_t freeOverride() {
    int64_t ov = gFreeOverride;
    if (ov == -2) {
        ov = hostSettingInt("FREE_SPACE", -1);
        if (ov < 0) ov = -1;
        int64_t unread = -2;
        // Stores the setting only if the value is still unread; if another thread has set an
        // override meanwhile, that one wins.
        if (!gFreeOverride.compare_exchange_strong(unread, ov)) ov = gFreeOverride;
    }
    return ov;
}

// With the free-space override set, what a write adds beyond the end of its
// file comes out of that figure, and a write that needs more than is left
// writes what fits and fails as a full card does.
uint32_t limitToFreeSpace(HostFile file, uint32_t count, int64_t* growth) {
    *growth = 0;
    int64_t ov = freeOverride();
    if (ov < 0 || count == 0) return count;
    struct stat st;
    off_t pos = ::lseek(file, 0, SEEK_CUR);
    // Pipes, devices and other non-regular files have no end to grow past, so they are not
    // limited.
    if (pos < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return count;
    // Only bytes past the current end cost space. Size 100, position 90 and count 30 give beyond =
    // 20; with 5 bytes left, fits = 30 - (20 - 5) = 15, that is 10 overwritten and 5 new.
    int64_t beyond = static_cast<int64_t>(pos) + count - static_cast<int64_t>(st.st_size);
    // A write wholly inside the existing file costs nothing and goes through even with 0 bytes
    // left.
    if (beyond <= 0) return count;
    if (beyond > ov) {
        uint32_t fits = count - static_cast<uint32_t>(beyond - ov);
        *growth = ov;
        return fits;
    }
    *growth = beyond;
    return count;
}

bool hostFileWrite(HostFile file, const void* buffer, uint32_t count, uint32_t* done) {
    if (inFailingFolder(file)) {
        if (done) *done = 0;
        hostSetLastError(HOST_ERROR_GEN_FAILURE);
        return false;
    }
    int64_t growth = 0;
    // Kept because count may be cut below; comparing with it at the end reveals a full card.
    const uint32_t asked = count;
    count = limitToFreeSpace(file, count, &growth);
    uint32_t total = 0;
    bool ok = true;
    // Read once, so a change of the switches does not affect a write already under way.
    const uint32_t chunk = gWriteChunk;
    const uint32_t pauseUs = gWritePauseUs;
    while (total < count) {
        uint32_t want = count - total;
        if (chunk && want > chunk) want = chunk;
        ssize_t n = ::write(file, static_cast<const char*>(buffer) + total, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrno();
            ok = false;
            break;
        }
        total += static_cast<uint32_t>(n);
        // No pause follows the last piece: 10 bytes in chunks of 4 go out as 4, 4 and 2 with two
        // pauses.
        if (chunk && pauseUs && total < count) usleep(pauseUs);
    }
    // The growth lies at the end of the write; what was not written took nothing.
    growth -= static_cast<int64_t>(count) - total;
    if (growth > 0) {
        int64_t ov = gFreeOverride;
        // Another writer may change the figure meanwhile; a failed exchange reloads ov and the
        // subtraction is redone. It stops at 0, and ends without a charge if the override was
        // removed.
        while (ov >= 0 && !gFreeOverride.compare_exchange_weak(ov, ov > growth ? ov - growth : 0)) {
        }
    }
    // No system call failed, yet fewer bytes went out than asked: the free-space limit cut the
    // write.
    if (ok && total < asked) {
        hostSetLastError(HOST_ERROR_DISK_FULL);
        ok = false;
    }
    if (done) *done = total;
    return ok;
}

int64_t hostFileSeek(HostFile file, int64_t offset, int origin) {
    int whence = origin == HOST_FILE_BEGIN ? SEEK_SET : origin == HOST_FILE_CURRENT ? SEEK_CUR : SEEK_END;
    // An unknown origin was mapped to SEEK_END above, so this check must come before the lseek.
    if (origin < HOST_FILE_BEGIN || origin > HOST_FILE_END) {
        hostSetLastError(HOST_ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (inFailingFolder(file)) {
        hostSetLastError(HOST_ERROR_GEN_FAILURE);
        return -1;
    }
    off_t r = ::lseek(file, static_cast<off_t>(offset), whence);
    if (r < 0) {
        setErrno();
        return -1;
    }
    return r;
}

int64_t hostFileSize(HostFile file) {
    struct stat st;
    if (fstat(file, &st) != 0) {
        setErrno();
        return -1;
    }
    return st.st_size;
}

bool hostFileFlush(HostFile file) {
    if (::fsync(file) != 0) {
        setErrno();
        return false;
    }
    return true;
}

// A position past the end lengthens the file instead, and the added part reads as zeros.
bool hostFileSetEnd(HostFile file) {
    off_t pos = ::lseek(file, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(file, pos) != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool hostFileDelete(const char16_t* path) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return false;
    struct stat st;
    // stat follows links, so a link to a folder is refused like the folder itself.
    if (stat(hp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        hostSetLastError(HOST_ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(hp.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool hostFileMove(const char16_t* from, const char16_t* to) {
    std::string a, b;
    if (!hostMapPath(from, &a) || !hostMapPath(to, &b)) return false;
    struct stat st;
    // rename would silently replace an existing target, so it is looked for first. The target was
    // resolved ignoring case, so an entry that differs only in case counts as existing too.
    if (lstat(b.c_str(), &st) == 0) {
        hostSetLastError(HOST_ERROR_ALREADY_EXISTS);
        return false;
    }
    if (::rename(a.c_str(), b.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

// Relies on rename swapping the name atomically. The target resolves to its existing spelling, so
// replacing "Log.txt" through "log.txt" leaves no second file beside it.
bool hostFileReplace(const char16_t* from, const char16_t* to) {
    std::string a, b;
    if (!hostMapPath(from, &a) || !hostMapPath(to, &b)) return false;
    if (::rename(a.c_str(), b.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

bool hostCreateFolder(const char16_t* path) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return false;
    if (::mkdir(hp.c_str(), 0777) != 0) {
        // Also reached when a plain file, or a folder spelled in another case, has the name.
        if (errno == EEXIST)
            hostSetLastError(HOST_ERROR_ALREADY_EXISTS);
        else if (errno == ENOENT)
            hostSetLastError(HOST_ERROR_PATH_NOT_FOUND);
        else
            setErrno();
        return false;
    }
    return true;
}

bool hostRemoveFolder(const char16_t* path) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return false;
    // rmdir removes empty folders only; one with contents fails and stays as it is.
    if (::rmdir(hp.c_str()) != 0) {
        setErrno();
        return false;
    }
    return true;
}

uint32_t hostFileAttributes(const char16_t* path) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return HOST_INVALID_ATTRIBUTES;
    struct stat st;
    if (stat(hp.c_str(), &st) != 0) {
        setErrno();
        return HOST_INVALID_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? HOST_FILE_ATTRIBUTE_DIRECTORY : HOST_FILE_ATTRIBUTE_NORMAL;
}

// Every negative value is stored as -1, because -2 would make freeOverride read the setting again.
void hostSetFreeSpaceOverride(int64_t bytes) { gFreeOverride = bytes < 0 ? -1 : bytes; }

void hostSetSlowWrites(uint32_t chunkBytes, uint32_t pauseMicroseconds) {
    gWriteChunk = chunkBytes;
    gWritePauseUs = pauseMicroseconds;
}

void hostSetFailingFolder(const char16_t* folder) {
    std::string resolved;
    if (folder) {
        std::string hp;
        // Links are resolved because inFailingFolder compares with the kernel's resolved path. The
        // result is allocated by realpath and freed below; free accepts null.
        char* real = hostMapPath(folder, &hp) ? ::realpath(hp.c_str(), nullptr) : nullptr;
        resolved = real ? std::string(real) + "/" : hp + "/";
        std::free(real);
    }
    std::lock_guard<std::mutex> lock(gFailingMutex);
    gFailingFolder = resolved;
    gFailingSet = folder != nullptr;
}

bool hostDiskFreeSpace(const char16_t* path, uint64_t* freeToCaller, uint64_t* totalBytes,
                       uint64_t* totalFree) {
    std::string hp;
    if (!hostMapPath(path, &hp)) return false;
    // The volume of a path that does not exist yet is its nearest existing folder's.
    struct statvfs vs;
    std::string probe = hp;
    // Drops one element at a time, from "/r/a/b" to "/r/a" to "/r", until statvfs succeeds, and
    // gives up when only the leading slash would remain.
    while (statvfs(probe.c_str(), &vs) != 0) {
        size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            setErrno();
            return false;
        }
        probe.resize(slash);
    }
    uint64_t total = static_cast<uint64_t>(vs.f_blocks) * vs.f_frsize;
    // f_bavail is what ordinary users may take, while f_bfree also counts blocks reserved for the
    // superuser.
    uint64_t avail = static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
    uint64_t free = static_cast<uint64_t>(vs.f_bfree) * vs.f_frsize;
    int64_t ov = freeOverride();
    // The total stays that of the real volume, so the free figures may exceed it under a large
    // override.
    if (ov >= 0) avail = free = static_cast<uint64_t>(ov);
    if (freeToCaller) *freeToCaller = avail;
    if (totalBytes) *totalBytes = total;
    if (totalFree) *totalFree = free;
    return true;
}

// Walks both strings once and returns only to the latest '*' on a mismatch, letting it swallow one
// more character. For "*ab" on "aab", the 'b' fails at the second 'a'; the star then takes the
// first 'a' and "ab" matches the rest. Neither argument may be null.
bool hostWildcardMatch(const char16_t* pattern, const char16_t* name) {
    std::u16string p(pattern);
    // Without this, "*.*" would demand a dot and miss a name such as "README".
    if (p == u"*.*") p.assign(1, u'*');
    const char16_t* pp = p.c_str();
    const char16_t* star = nullptr;
    const char16_t* resume = nullptr;
    while (*name) {
        if (*pp == u'*') {
            star = pp++;
            resume = name;
        } else if (*pp == u'?' || (*pp && lower16(*pp) == lower16(*name))) {
            ++pp;
            ++name;
        } else if (star) {
            pp = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pp == u'*') ++pp;
    // The name is used up, so pattern characters left after trailing stars mean no match.
    return *pp == 0;
}

HostFind hostFindFirst(const char16_t* pattern, HostFindData* data) {
    std::string utf8;
    if (!pattern || !hostUtf16ToUtf8(pattern, utf8)) {
        hostSetLastError(HOST_ERROR_INVALID_NAME);
        return HOST_INVALID_FIND;
    }
    // Only the folder part is mapped to the host; the last element stays a pattern. Without a
    // slash the device root is listed.
    size_t cut = utf8.find_last_of("\\/");
    std::string folderPart = cut == std::string::npos ? "" : utf8.substr(0, cut);
    std::string leaf = cut == std::string::npos ? utf8 : utf8.substr(cut + 1);
    std::u16string leaf16;
    hostUtf8ToUtf16(leaf, leaf16);
    std::string folder;
    if (!hostMapPathUtf8(folderPart.c_str(), &folder)) return HOST_INVALID_FIND;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        // A missing folder gets its own error, distinct from HOST_ERROR_FILE_NOT_FOUND for a
        // folder in which nothing matches.
        hostSetLastError(errno == ENOENT ? HOST_ERROR_PATH_NOT_FOUND : hostErrorFromErrno(errno));
        return HOST_INVALID_FIND;
    }
    FindState fs;
    while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::u16string name;
        // d.name holds 260 units including the terminating zero, so names of 260 or more are left
        // out.
        if (!hostUtf8ToUtf16(e->d_name, name) || name.size() >= 260) continue;
        if (!hostWildcardMatch(leaf16.c_str(), name.c_str())) continue;
        // Zeroed first: this terminates the name and leaves size and time 0 if the stat fails, as
        // for a link without a target.
        HostFindData d{};
        std::copy(name.begin(), name.end(), d.name);
        struct stat st;
        std::string full = folder + "/" + e->d_name;
        if (stat(full.c_str(), &st) == 0) {
            d.attributes = S_ISDIR(st.st_mode) ? HOST_FILE_ATTRIBUTE_DIRECTORY : HOST_FILE_ATTRIBUTE_NORMAL;
            d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
            d.writeTimeUnixMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        } else {
            d.attributes = HOST_FILE_ATTRIBUTE_NORMAL;
        }
        fs.entries.push_back(d);
    }
    closedir(dir);
    if (fs.entries.empty()) {
        hostSetLastError(HOST_ERROR_FILE_NOT_FOUND);
        return HOST_INVALID_FIND;
    }
    // Compares UTF-16 units without folding case, so "B" sorts before "a".
    std::sort(fs.entries.begin(), fs.entries.end(), [](const HostFindData& a, const HostFindData& b) {
        return std::u16string(a.name) < std::u16string(b.name);
    });
    *data = fs.entries[0];
    // Entry 0 has just been handed out through data.
    fs.next = 1;
    std::lock_guard<std::mutex> lock(gFindMutex);
    HostFind h = gNextFind++;
    if (gNextFind < 1) gNextFind = 1;
    gFinds[h] = std::move(fs);
    return h;
}

// Walks the snapshot, so files created or deleted since hostFindFirst do not show. The handle
// stays valid after HOST_ERROR_NO_MORE_FILES and must still be closed.
bool hostFindNext(HostFind find, HostFindData* data) {
    std::lock_guard<std::mutex> lock(gFindMutex);
    auto it = gFinds.find(find);
    if (it == gFinds.end()) {
        hostSetLastError(HOST_ERROR_INVALID_HANDLE);
        return false;
    }
    if (it->second.next >= it->second.entries.size()) {
        hostSetLastError(HOST_ERROR_NO_MORE_FILES);
        return false;
    }
    *data = it->second.entries[it->second.next++];
    return true;
}

// Frees the stored entries; an unknown handle is ignored.
void hostFindClose(HostFind find) {
    std::lock_guard<std::mutex> lock(gFindMutex);
    gFinds.erase(find);
}

// Different names can end up equal: "a:b" and "a?b" both become "a_b".
std::u16string hostSafeName(const std::u16string& name) {
    std::u16string out;
    for (char16_t c : name) {
        bool bad = c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
                   c == u'<' || c == u'>' || c == u'|';
        out += bad ? u'_' : c;
    }
    // Such names would not work as an element: splitDevicePath drops empty and "." ones and
    // refuses "..".
    if (out.empty() || out == u"." || out == u"..") out.assign(1, u'_');
    return out;
}
