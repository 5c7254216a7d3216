// The benchmarks that time the program as a player starts it run themselves
// again as a child process, which reports back through a pipe: this starts
// that child and reaps it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace benchchild {

struct Child {
    pid_t pid = 0;
    // Our end of the pipe; -1 when nothing was started.
    int report = -1;
};

// Starts this program with `flag`, `arg` and the number of the pipe end it
// writes its report to, in `folder` when one is given; its own output goes
// nowhere, as the game's chatter is not the benchmark's.
inline Child Start(const char* flag, const std::string& arg, const char* folder = nullptr)
{
    Child child;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return child;
    // The child's end, kept open across its exec.
    const int childEnd = fcntl(ends[1], F_DUPFD, 10);
    close(ends[1]);
    const std::string fd = std::to_string(childEnd);
    char self[] = "/proc/self/exe";
    std::vector<char*> argv = {self, const_cast<char*>(flag), const_cast<char*>(arg.c_str()),
                               const_cast<char*>(fd.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&child.pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (spawned != 0) {
        close(ends[0]);
        child.pid = 0;
        return child;
    }
    child.report = ends[0];
    return child;
}

// Reads up to `size` bytes of the report; 0 at its end, -1 on an error.
inline ssize_t Read(const Child& child, void* buffer, size_t size)
{
    ssize_t got = 0;
    while ((got = read(child.report, buffer, size)) < 0 && errno == EINTR) {
    }
    return got;
}

// Waits for the child to end and closes our end.
inline void Reap(Child& child)
{
    if (child.pid > 0) {
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (child.report >= 0)
        close(child.report);
    child = Child();
}

} // namespace benchchild
