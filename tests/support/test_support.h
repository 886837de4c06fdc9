#pragma once
// Shared helpers of the test programs: a temporary device root per test, a
// capture of the debug output, and the folder of checked-in test data.

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Creates an empty device root folder for the life of the object and points
// the host layer at it; the previous root comes back afterwards.
class TempDeviceRoot {
public:
    TempDeviceRoot();
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;
    const std::string& path() const { return m_path; }
    // Host path of a relative path inside the root ("sd card/x.bin").
    std::string hostPath(const std::string& relative) const { return m_path + "/" + relative; }
    // Writes a file below the root, creating folders on the way.
    void writeFile(const std::string& relative, const std::string& bytes) const;
    std::string readFile(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::string m_path;
    std::string m_previous;
};

// A program run to its end: its wait status and everything it wrote to
// stdout and stderr.
struct ProcessRun {
    int status = -1;
    std::string said;
};
// Runs a shell command line (environment assignments, then the program).
ProcessRun runProcess(const std::string& command);

// Collects every debug text written while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::vector<std::string> lines() const;
    std::string all() const;

private:
    struct Impl;
    Impl* m_impl;
};

// Folder of the repository's test data (tests/data), and its recordings of
// real GPS receivers (captures/gps).
std::string testDataDir();
std::string capturesDir();
// A fresh temporary folder on the host, removed with the process' own temp files.
std::string makeTempDir(const char* tag);
void removeTree(const std::string& path);

// How many mappings of the file (links resolved) /proc/self/maps lists, and
// how many of the process's open descriptors name it.
int mappingsOfFile(const std::string& path);
int descriptorsOfFile(const std::string& path);
