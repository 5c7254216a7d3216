// The demo data for a test, written once per build of the test executable
// into a folder beside it and copied from there: writing it takes seconds in
// the sanitizer build, and a few hundred tests, each its own process, ask
// for it. The writer is deterministic and its files name no folder, so a
// copy is the same as a fresh write.
#pragma once

#include "tools/dcmkdata/DemoData.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

inline bool dcTestDemoData(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return dcWriteDemoData(folder);
    struct stat info {};
    if (stat(exe.c_str(), &info) != 0)
        return dcWriteDemoData(folder);
    // A rebuilt executable may write other data: its stamp names a new copy.
    const fs::path root = exe.parent_path() / "demo-cache";
    const std::string prefix = exe.filename().string() + "-";
    const std::string name = prefix + std::to_string(info.st_mtim.tv_sec) + "." +
                             std::to_string(info.st_mtim.tv_nsec) + "-" + std::to_string(info.st_size);
    const fs::path cache = root / name;
    if (!fs::is_directory(cache, ec)) {
        fs::create_directories(root, ec);
        // Written aside and renamed, so no test ever copies half a write; of
        // tests racing to write it the first rename wins.
        const fs::path temp = root / (name + ".part" + std::to_string(getpid()));
        fs::remove_all(temp, ec);
        if (!dcWriteDemoData(temp.string())) {
            fs::remove_all(temp, ec);
            return dcWriteDemoData(folder);
        }
        fs::rename(temp, cache, ec);
        if (ec)
            fs::remove_all(temp, ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
            const std::string other = entry.path().filename().string();
            if (other != name && other.rfind(prefix, 0) == 0 && other.find(".part") == std::string::npos)
                fs::remove_all(entry.path(), ec);
        }
        if (!fs::is_directory(cache, ec))
            return dcWriteDemoData(folder);
    }
    fs::create_directories(folder, ec);
    fs::copy(cache, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}
