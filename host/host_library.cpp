/*
 * Wraps the system's dynamic loader behind an opaque handle and finds where the running executable
 * lies. Loading first turns a device library name into its host name and then opens that file; the
 * object it returns is what symbol lookup and freeing take, and the caller owns it until it is
 * freed.
 */
#include "host/host_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host/host_debug.h"

struct HostLibrary {
    void* handle;
};

namespace {

// The extension matches in any letter case and the folder is kept, so "/app/Radio.DLL" becomes
// "/app/libRadio.so"; other names pass unchanged.
std::string systemFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (ext == ".dll") return folder + "lib" + name.substr(0, name.size() - 4) + ".so";
    }
    return path;
}

}  // namespace

std::string hostProgramFile() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string hostProgramFolder() {
    std::string path = hostProgramFile();
    return path.empty() ? "./" : path.substr(0, path.find_last_of('/') + 1);
}

HostLibrary* hostLoadLibrary(const std::string& path) {
    std::string file = systemFileName(path);
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, and not at
    // the first call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        hostDebugOutputUtf8(std::string("cannot load ") + file + ": " + (why ? why : "?") + "\r\n");
        hostSetLastError(HOST_ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    hostSetLastError(HOST_ERROR_SUCCESS);
    return new HostLibrary{handle};
}

HostProc hostGetProcAddress(HostLibrary* library, const char* name) {
    if (!library || !name) return nullptr;
    void* symbol = dlsym(library->handle, name);
    return reinterpret_cast<HostProc>(symbol);
}

// Procedures found in the library must not be called after this.
void hostFreeLibrary(HostLibrary* library) {
    if (!library) return;
    dlclose(library->handle);
    delete library;
}
