// Input scripts (TQ_INPUT) through their reader. A script refused names a
// line it has; every command read carries values the runner can use as
// they are (a key it knows, times that fit the clock, a drag's steps in
// range, a file name) and comes from a later line than the one before.

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<HostInputCommand> commands;
    std::string error;
    const bool read = hostParseInputScript(script, &commands, &error);
    int lines = 1;
    for (char c : script) lines += c == '\n';
    int lastLine = 0;
    for (const HostInputCommand& c : commands) {
        FUZZ_CHECK(c.line > lastLine && c.line <= lines);
        lastLine = c.line;
        FUZZ_CHECK(c.ms <= 0x7FFFFFFFu);
        switch (c.kind) {
            case HostInputCommand::KEY_DOWN:
            case HostInputCommand::KEY_UP:
            case HostInputCommand::KEY_PRESS: FUZZ_CHECK(c.key == 'L' || c.key == 'R'); break;
            case HostInputCommand::PEN:
                FUZZ_CHECK(c.penType == HOST_MSG_PEN_DOWN || c.penType == HOST_MSG_PEN_MOVE ||
                           c.penType == HOST_MSG_PEN_UP);
                break;
            case HostInputCommand::DRAG: FUZZ_CHECK(c.steps >= 1 && c.steps <= 1000); break;
            case HostInputCommand::SHOT:
            case HostInputCommand::UNTIL:
                FUZZ_CHECK(!c.path.empty() && c.path.find_first_of(" \t\n\r\v\f#") == std::string::npos);
                break;
            default: break;
        }
    }
    if (!read) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        const long line = std::strtol(error.c_str() + 5, nullptr, 10);
        FUZZ_CHECK(line > lastLine && line <= lines);
    }
    return 0;
}
