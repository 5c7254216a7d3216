#include "os/osReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "<file>.tmp<pid>-<serial>": unique among the processes and threads that
// may save the same file, and the pid tells whether its writer still runs.
constexpr const char* kTemporaryMark = ".tmp";

std::mutex g_faultLock;
std::optional<osWriteFault> g_fault;

// The armed fault for this step, taken (it fires once).
std::optional<osWriteFault> TakeFault(osWriteStep step)
{
    std::lock_guard<std::mutex> lock(g_faultLock);
    if (!g_fault || g_fault->step != step)
        return std::nullopt;
    std::optional<osWriteFault> fault = g_fault;
    g_fault.reset();
    return fault;
}

std::string Describe(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

void SplitFolder(const std::string& path, std::string& folder, std::string& name)
{
    const size_t cut = path.find_last_of('/');
    folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// The pid in a temporary's name, 0 when the name is not one of ours.
pid_t TemporaryOwner(const std::string& name)
{
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0)
        return 0;
    const char* p = name.c_str() + mark + std::strlen(kTemporaryMark);
    long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits)
        pid = pid * 10 + (*p - '0');
    if (digits == 0 || *p != '-' || pid <= 0)
        return 0;
    ++p;
    if (!(*p >= '0' && *p <= '9'))
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    return *p == '\0' ? static_cast<pid_t>(pid) : 0;
}

bool WriterGone(pid_t pid)
{
    return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the dead temporaries in `folder`; only those of `file` when it is
// not empty.
int RemoveDead(const std::string& folder, const std::string& file)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const std::string prefix = file + kTemporaryMark;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!file.empty() && name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t owner = TemporaryOwner(name);
        if (owner != 0 && WriterGone(owner) && unlink((folder + "/" + name).c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

bool WriteAll(int fd, const char* data, size_t size, int& error)
{
    size_t limit = size;
    std::optional<osWriteFault> fault = TakeFault(osWriteStep::Write);
    if (fault)
        limit = fault->afterBytes < size ? fault->afterBytes : size;
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = write(fd, data + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says nothing is a full disk.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fault) {
        error = fault->error;
        return false;
    }
    return true;
}

// Runs a step's system call unless a fault is armed for it; -1 with errno
// set either way on failure.
template <typename Call>
int Step(osWriteStep step, Call call)
{
    if (std::optional<osWriteFault> fault = TakeFault(step)) {
        errno = fault->error;
        return -1;
    }
    return call();
}

} // namespace

bool osIsTemporaryName(const std::string& name)
{
    return TemporaryOwner(name) != 0;
}

int osRemoveDeadTemporaries(const std::string& folder)
{
    return RemoveDead(folder.empty() ? "." : folder, std::string());
}

bool osReplaceFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    error.clear();
    std::string folder, name;
    SplitFolder(path, folder, name);
    if (name.empty()) {
        error = "no file name in " + path;
        return false;
    }
    RemoveDead(folder, name);

    static std::atomic<uint32_t> serial{0};
    const std::string temporary =
        path + kTemporaryMark + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
    const int fd = Step(osWriteStep::Create,
                        [&] { return open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); });
    if (fd < 0) {
        error = Describe("creating", temporary, errno);
        return false;
    }
    // The new file keeps the old one's permissions.
    struct stat old;
    if (stat(path.c_str(), &old) == 0)
        fchmod(fd, old.st_mode & 07777);

    int failure = 0;
    const char* step = nullptr;
    if (!WriteAll(fd, static_cast<const char*>(data), size, failure))
        step = "writing";
    else if (Step(osWriteStep::Sync, [&] { return fsync(fd); }) != 0) {
        step = "flushing";
        failure = errno;
    }
    // The descriptor is released even when a fault stands in for the
    // close's result (closing twice could close another thread's file).
    int closed = close(fd);
    if (Step(osWriteStep::Close, [] { return 0; }) != 0)
        closed = -1;
    if (!step && closed != 0) {
        step = "closing";
        failure = errno;
    }
    if (step) {
        unlink(temporary.c_str());
        error = Describe(step, temporary, failure);
        return false;
    }
    if (Step(osWriteStep::Rename, [&] { return rename(temporary.c_str(), path.c_str()); }) != 0) {
        failure = errno;
        unlink(temporary.c_str());
        error = Describe("renaming over", path, failure);
        return false;
    }
    // The rename itself reaches the disk with the folder. The new file is in
    // place whatever this returns, so a failure here changes nothing.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void osInjectWriteFault(const osWriteFault& fault)
{
    std::lock_guard<std::mutex> lock(g_faultLock);
    g_fault = fault;
}

void osClearWriteFault()
{
    std::lock_guard<std::mutex> lock(g_faultLock);
    g_fault.reset();
}
