// The library as the start-up program binds it: loaded from the program's
// own folder at run time, every name it needs found by name.

#include "host/host_library.h"
#include "tests/hwlib/tq880_test_support.h"

namespace {

// Loads the device library from the program's own folder, looks its functions up by name and calls
// a few through the found pointers. Loaded ties the library to a scope and frees it even when an
// assertion leaves the test early, so found pointers are good only while that object lives. A
// failed load shows as a null handle, which the tests check before they look up a name.
struct Loaded {
    explicit Loaded(const std::string& path) : library(hostLoadLibrary(path)) {}
    ~Loaded() { hostFreeLibrary(library); }
    HostLibrary* library;
};

std::string devicePath() { return hostProgramFolder() + "TQ880API.dll"; }

TEST(LibraryBinding, AllStartupNamesAreFoundInTheirOrder) {
    Loaded lib(devicePath());
    ASSERT_NE(lib.library, nullptr);
    ASSERT_EQ(kStartupBindings.size(), 53u);
    for (const char* name : kStartupBindings) EXPECT_NE(hostGetProcAddress(lib.library, name), nullptr) << name;
}

TEST(LibraryBinding, ExportsAreExactlyTheInterface) {
    Loaded lib(devicePath());
    ASSERT_NE(lib.library, nullptr);
    for (const char* name : kAllFunctionExports) EXPECT_NE(hostGetProcAddress(lib.library, name), nullptr) << name;
    // This name is a C++ symbol in its mangled spelling, so it changes if the class is renamed or
    // the operator's parameter changes.
    EXPECT_NE(hostGetProcAddress(lib.library, "_ZN9CTQ880APIaSERKS_"), nullptr);  // CTQ880API::operator=
    // Internals stay inside.
    for (const char* name : {"usbOpenFunctionBus", "theDeviceHandles", "hwRequest", "blopendevice"})
        EXPECT_EQ(hostGetProcAddress(lib.library, name), nullptr) << name;
}

TEST(LibraryBinding, BoundFunctionsReachTheDevice) {
    // Declared before lib, so the device root outlives the loaded library.
    TempDeviceRoot root;
    hostSetSetting("PLATFORM", "device");
    Loaded lib(devicePath());
    ASSERT_NE(lib.library, nullptr);
    auto open = reinterpret_cast<int32_t (*)()>(hostGetProcAddress(lib.library, "usbOpenDevice"));
    auto status = reinterpret_cast<uint32_t (*)()>(hostGetProcAddress(lib.library, "usbGetStatus"));
    auto close = reinterpret_cast<int32_t (*)()>(hostGetProcAddress(lib.library, "usbCloseDevice"));
    ASSERT_TRUE(open && status && close);
    ASSERT_TRUE(hostSetDeviceState("UFN1.cable", "1"));
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(status(), 5u);
    EXPECT_EQ(close(), 1);
    hostSetSetting("PLATFORM", nullptr);
}

TEST(LibraryBinding, MissingLibraryIsReported) {
    // Must exist before the load below, or the message would not be captured.
    DebugCapture debug;
    std::string folder = makeTempDir("nolib");
    EXPECT_EQ(hostLoadLibrary(folder + "/TQ880API.dll"), nullptr);
    EXPECT_NE(debug.all().find("libTQ880API.so"), std::string::npos);
    removeTree(folder);
}

}  // namespace
