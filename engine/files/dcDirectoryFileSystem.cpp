/*
 * Answers existence, open and search requests from the disk through the platform layer. Names are
 * passed through osResolvePath before they reach a raw system call such as access or stat. The
 * class keeps no state of its own, and the searches append to the caller's array without clearing
 * it.
 */
#include "engine/files/dcDirectoryFileSystem.h"

#include "os/osFiles.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool dcDirectoryFileSystem::ExistsForRead(const dcString& name)
{
    if (name.IsEmpty())
        return false;
    return osFileExists(name.c_str());
}

bool dcDirectoryFileSystem::ExistsForWrite(const dcString& name)
{
    if (name.IsEmpty())
        return false;
    std::string path = osResolvePath(name.c_str());
    if (osFileExists(name.c_str()))
        return ::access(path.c_str(), W_OK) == 0;
    // A new file needs a writable folder: "save/a.dat" tests "save", a bare name the working
    // directory, and "/a.dat" the root.
    size_t cut = path.find_last_of('/');
    std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    return ::access(folder.c_str(), W_OK) == 0;
}

dcFile* dcDirectoryFileSystem::Open(const dcString& name)
{
    if (!ExistsForRead(name))
        return nullptr;
    auto* f = new dcDiskFile(name);
    // The disk file reports a failed open, or a folder, only by its size of -1, which becomes null
    // here.
    if (f->size < 0) {
        delete f;
        return nullptr;
    }
    return f;
}

bool dcDirectoryFileSystem::Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort)
{
    std::vector<std::string> names;
    if (!osFindFiles(pattern.c_str(), names))
        return false;
    dcString prefix = dcString::MakeEmpty();
    if (keepDir) {
        int32_t cut = pattern.FindCharReverse('\\', 1);
        if (cut >= 0)
            prefix = pattern.Substring(0, cut + 1);
    }
    for (const std::string& n : names)
        out.Add(dcString::FromChars((prefix.c_str() + n).c_str()));
    // Sorts the whole array, including entries it held before the call.
    if (sort)
        dcSortNames(out);
    return true;
}

bool dcDirectoryFileSystem::FindFolders(dcStringArray& out, const dcString& folder)
{
    std::vector<std::string> names;
    if (!osFindFiles(std::string(folder.c_str()) + "\\*", names))
        return false;
    bool any = false;
    for (const std::string& n : names) {
        struct stat st;
        const std::string path = osResolvePath(std::string(folder.c_str()) + "\\" + n);
        // Following links, stat counts a link to a folder as one; entries it cannot examine are
        // skipped.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            out.Add(dcString::FromChars(n.c_str()));
            any = true;
        }
    }
    return any;
}
