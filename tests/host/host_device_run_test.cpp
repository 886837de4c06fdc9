// The device runner (tq_device) over stand-in programs: shell scripts that
// hand over by starting another and ending, ignore Ctrl-C, or fail. The
// runner with the real programs is tested with the cycling program's shell.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/host_clock.h"
#include "tests/support/test_support.h"

namespace {

class DeviceRun : public ::testing::Test {
protected:
    // A stand-in program in the root, outside the device's folders.
    std::string program(const std::string& name, const std::string& body) {
        root.writeFile(name, "#!/bin/sh\n" + body);
        ::chmod(root.hostPath(name).c_str(), 0755);
        return root.hostPath(name);
    }
    // The runner in a process group of its own, as a shell runs a job in
    // the foreground: what it says goes to a file.
    pid_t start(const std::string& startup, const std::string& said = "said.txt") {
        const std::string out = root.hostPath(said);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::setenv("TQ_ROOT", root.path().c_str(), 1);
            ::setenv("TQ_HEADLESS", "1", 1);
            if (!std::freopen(out.c_str(), "w", stderr)) ::_exit(126);
            ::execl(TQ_DEVICE, TQ_DEVICE, startup.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        return pid;
    }
    static int finish(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    bool waitFor(const std::string& relative) {
        for (int i = 0; i < 3000 && !root.exists(relative); ++i) hostSleep(10);
        return root.exists(relative);
    }
    TempDeviceRoot root;
};

TEST_F(DeviceRun, StaysThroughTheHandOversAndReturnsTheLastProgramsStatus) {
    // The start-up program starts the first program and ends at once; that
    // one hands over to a second, which ends with status 3.
    const std::string second = program("second", "sleep 0.3; echo second > \"$TQ_ROOT/second.txt\"; exit 3\n");
    const std::string first = program("first", "sleep 0.3; '" + second + "' &\nexit 0\n");
    const std::string startup = program("startup", "'" + first + "' &\nexit 0\n");
    const int status = finish(start(startup));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(root.exists("second.txt")) << "the runner returned before the last program ended";
    const std::string said = root.readFile("said.txt");
    EXPECT_NE(said.find("runs headless on " + root.path()), std::string::npos) << said;
    EXPECT_NE(said.find("Ctrl-C"), std::string::npos) << said;
    EXPECT_NE(said.find("ended with exit code 3"), std::string::npos) << said;
    EXPECT_NE(said.find("without switching the device off"), std::string::npos) << said;
}

TEST_F(DeviceRun, CtrlCReachesTheRunnerOnlyAndASecondEndsEveryProgram) {
    // A program that takes no switch-off request (nor any signal it gets).
    const std::string stubborn =
        program("stubborn", "trap 'echo int >> \"$TQ_ROOT/signals.txt\"' INT TERM\ntouch \"$TQ_ROOT/up.txt\"\n"
                            "while true; do sleep 0.05; done\n");
    const pid_t runner = start(stubborn);
    ASSERT_TRUE(waitFor("up.txt"));

    // A second start on the same root says so and starts nothing.
    const ProcessRun check = runProcess("TQ_ROOT='" + root.path() + "' '" TQ_DEVICE "' --check 2>&1");
    EXPECT_EQ(WEXITSTATUS(check.status), 1);
    EXPECT_NE(check.said.find("a device already runs on " + root.path() + " (pid " + std::to_string(runner) + ")"),
              std::string::npos)
        << check.said;
    EXPECT_EQ(finish(start(stubborn, "second-said.txt")), 1);
    EXPECT_NE(root.readFile("second-said.txt").find("this start ends"), std::string::npos);

    // Ctrl-C at a terminal signals the foreground group: the runner's.
    ASSERT_EQ(::kill(-runner, SIGINT), 0);
    ASSERT_TRUE(waitFor(".run/switch-off")) << "the request for the program's message loop";
    hostSleep(300);
    ASSERT_EQ(::kill(-runner, SIGINT), 0);
    EXPECT_EQ(finish(runner), 128 + SIGKILL);
    EXPECT_FALSE(root.exists("signals.txt")) << "the program saw the terminal's signal";
    EXPECT_FALSE(root.exists(".run/switch-off")) << "a request left for the next device";
    const std::string said = root.readFile("said.txt");
    EXPECT_NE(said.find("switching off (SIGINT)"), std::string::npos) << said;
    EXPECT_NE(said.find("every program ends at once"), std::string::npos) << said;
    EXPECT_EQ(WEXITSTATUS(runProcess("TQ_ROOT='" + root.path() + "' '" TQ_DEVICE "' --check").status), 0)
        << "the root is free again";
}

TEST_F(DeviceRun, AProgramEndedBySignalOrMissingIsSaid) {
    const std::string crashing = program("crashing", "kill -SEGV $$\n");
    EXPECT_EQ(finish(start(crashing)), 128 + SIGSEGV);
    EXPECT_NE(root.readFile("said.txt").find("was ended by signal 11"), std::string::npos) << root.readFile("said.txt");

    EXPECT_EQ(finish(start(root.hostPath("missing"))), 1);
    EXPECT_NE(root.readFile("said.txt").find("missing cannot be started"), std::string::npos)
        << root.readFile("said.txt");
}

}  // namespace
