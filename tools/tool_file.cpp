/*
 * Replaces a host file with the given bytes; a failure to create its folders is not reported by
 * itself but shows when the file cannot be opened.
 */
#include "tools/tool_file.h"

#include <filesystem>
#include <fstream>

bool toolSaveFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::path p(hostPath);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
