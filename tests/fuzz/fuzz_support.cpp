/*
 * Gives a fuzz process one scratch folder, registers it with the host layer as the device root and
 * resolves the helpers' relative paths below it. The folder is made on the first call of
 * fuzzDeviceRoot, which the file helpers go through. A failed write ends the run through fuzzFail,
 * while reading and removing let a missing file pass.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "host/host_settings.h"

namespace {

std::string makeRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tq-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

struct Root {
    // Initialised before the constructor body, so the host layer is given a folder that exists.
    std::string path = makeRoot();
    Root() { hostSetDeviceRoot(path); }
    ~Root() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& fuzzDeviceRoot() {
    static Root root;
    return root.path;
}

void fuzzWriteFile(const std::string& relative, const void* data, size_t size) {
    const std::filesystem::path path = std::filesystem::path(fuzzDeviceRoot()) / relative;
    std::error_code ec;
    // The error is dropped here because a missing folder makes the stream below fail, which is
    // checked.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fuzzFail(__FILE__, __LINE__, ("cannot write " + path.string()).c_str());
}

std::vector<uint8_t> fuzzReadFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(fuzzDeviceRoot()) / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fuzzRemoveFile(const std::string& relative) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(fuzzDeviceRoot()) / relative, ec);
}

void fuzzCloseDescriptorsOn(const std::string& relative) {
    const std::string path = (std::filesystem::path(fuzzDeviceRoot()) / relative).string();
    std::error_code ec;
    // Collected first and closed after the loop, since closing would change the very directory
    // being listed.
    std::vector<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        // Linux adds this suffix to the link of an unlinked file, so descriptors are found even
        // after fuzzRemoveFile.
        if (!linkError && (target == path || target == path + " (deleted)"))
            open.push_back(std::atoi(entry.path().filename().c_str()));
    }
    for (int fd : open) ::close(fd);
}

void fuzzFail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}
