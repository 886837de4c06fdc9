/*
 * Starts programs by device path, passes window class names between processes and checks the test
 * program's own module path. Real processes do the work: a shell script stands in for a started
 * program and leaves a file as proof, and a forked child owns a window class until it is killed.
 * Both run beside the test, so it polls for the file and waits on a pipe before checking.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_clock.h"
#include "host/host_process.h"
#include "tests/support/test_support.h"

namespace {

TEST(HostProcess, StartsAProgramByItsDevicePathWithAParameter) {
    TempDeviceRoot root;
    root.writeFile("SD Card/TREVANO.exe",
                   "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$TQ_MODULE\" > \"$TQ_ROOT/started.txt\"\n");
    ::chmod(root.hostPath("SD Card/TREVANO.exe").c_str(), 0755);
    ASSERT_TRUE(hostStartProgram(u"\\sd card\\trevano.exe", u"RELOAD"));
    // The start does not wait for the program, so the file is polled for up to 100 sleeps of 20.
    // The shell creates the file before printf fills it, hence the further sleep before reading.
    for (int i = 0; i < 100 && !root.exists("started.txt"); ++i) hostSleep(20);
    hostSleep(50);
    EXPECT_EQ(root.readFile("started.txt"), "RELOAD|\\sd card\\trevano.exe\n");

    EXPECT_FALSE(hostStartProgram(u"\\System\\BRISQUAL.exe", nullptr)) << "missing";
    root.writeFile("System/BRISQUAL.exe", "not executable");
    EXPECT_FALSE(hostStartProgram(u"\\System\\BRISQUAL.exe", nullptr));
    EXPECT_FALSE(hostStartProgram(u"\\..\\bin\\sh", nullptr));
}

TEST(HostProcess, WindowClassIsHeldWhileTheOwnerLives) {
    TempDeviceRoot root;
    EXPECT_FALSE(hostWindowClassExists("Pelharen"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = hostClaimWindowClass("Pelharen");
        char c = ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // This read blocks until the child has made its claim, so the checks below cannot run too
    // early. The child then pauses and stays the owner.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(hostWindowClassExists("Pelharen"));
    EXPECT_FALSE(hostClaimWindowClass("Pelharen")) << "one owner at a time";
    EXPECT_FALSE(hostWindowClassExists("Pelharen_s"));
    hostBringWindowClassToFront("Pelharen");
    EXPECT_TRUE(hostTakeFrontRequest("Pelharen"));
    EXPECT_FALSE(hostTakeFrontRequest("Pelharen"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL leaves the child no chance to release the class, and waitpid makes sure it is gone
    // before this check.
    EXPECT_FALSE(hostWindowClassExists("Pelharen")) << "a dead owner holds nothing";
    ASSERT_TRUE(hostClaimWindowClass("Pelharen"));
    EXPECT_TRUE(hostWindowClassExists("Pelharen"));
    hostReleaseWindowClass("Pelharen");
    EXPECT_FALSE(hostWindowClassExists("Pelharen"));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(HostProcess, ModulePathDefaultsToTheExecutableName) {
    std::u16string self = hostModuleDevicePath();
    EXPECT_EQ(self.rfind(u"\\Windows\\test_host", 0), 0u);
}

}  // namespace
