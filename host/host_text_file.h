#pragma once
// A small text file of the stand-in OS below the device root ("hardware/
// devices.txt", "hardware/registry.txt") that tests and people may edit
// while programs run. Users re-read it when it changed and replace it whole
// (a reader never sees half a file); writers of every process take one
// lock, so two programs cannot lose each other's changes.

#include <string>
#include <vector>

// The lines of a text without their line ends and surrounding blanks;
// line N of the text is element N - 1.
std::vector<std::string> hostTextLines(const std::string& text);
std::string hostTrim(const std::string& text);

class CHostTextFile {
public:
    // relativePath: below the device root, with '/' separators.
    explicit CHostTextFile(const char* relativePath);
    ~CHostTextFile();
    CHostTextFile(const CHostTextFile&) = delete;
    CHostTextFile& operator=(const CHostTextFile&) = delete;

    // Excludes other threads and other processes using the same file.
    void Lock();
    void Unlock();

    // The calls below need the lock.
    // True when the file (or the device root) is not the one last read or written.
    bool Changed();
    // The whole text; false when the file is missing, unreadable or larger than 4 MB.
    bool Read(std::string* text);
    // Replaces the file whole unless it already holds exactly this text (as
    // last read or written). False, with the file unchanged, when it cannot be written.
    bool Write(const std::string& text);

    // The file's host path under the current device root.
    std::string HostPath() const;

private:
    struct Impl;
    Impl* m_impl;
};

class CHostTextFileLock {
public:
    explicit CHostTextFileLock(CHostTextFile& file) : m_file(file) { m_file.Lock(); }
    ~CHostTextFileLock() { m_file.Unlock(); }
    CHostTextFileLock(const CHostTextFileLock&) = delete;
    CHostTextFileLock& operator=(const CHostTextFileLock&) = delete;

private:
    CHostTextFile& m_file;
};
