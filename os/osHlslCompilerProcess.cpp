#include "os/osHlslCompilerProcess.h"

#include "os/osHlslWire.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

extern char** environ;

namespace {

// The compiler's end of the socket pair, as the program expects it.
constexpr int kChildChannel = 3;
// How long a compiler that has answered (or closed its socket) gets to exit
// before it is killed.
constexpr int64_t kExitGraceNs = 2000000000;

std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string SignalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// Signals with which a compiler dies on its input: the same source would
// crash it again.
bool IsCrashSignal(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT;
}

// A started compiler: its process and the game's end of the socket. The
// destructor kills and reaps a process nobody reaped, so no path leaves a
// zombie or a running compiler behind.
class Child {
public:
    ~Child()
    {
        if (pid > 0)
            KillAndReap();
        if (fd >= 0)
            close(fd);
    }

    bool Start(const std::string& path, std::string& error)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            error = ErrorText(errno);
            return false;
        }
        fd = sv[0];
        int childEnd = sv[1];
        // The spawn's own redirections must not close it, and dup2 onto
        // itself would keep close-on-exec: move it above them.
        if (childEnd <= kChildChannel) {
            childEnd = fcntl(sv[1], F_DUPFD_CLOEXEC, kChildChannel + 1);
            close(sv[1]);
            if (childEnd < 0) {
                error = ErrorText(errno);
                return false;
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, childEnd, kChildChannel);
        posix_spawn_file_actions_addclosefrom_np(&actions, kChildChannel + 1);
        // The game's threads may block or ignore signals; the compiler
        // starts with every signal at its default, so a fault ends it.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t started = 0;
        const int result = posix_spawn(&started, path.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(childEnd);
        if (result != 0) {
            error = ErrorText(result);
            return false;
        }
        pid = started;
        return true;
    }

    // Waits up to `graceNs` for the process to end, then kills it. The wait
    // status, or -1 when it is unknown (someone else reaped the process).
    // The wait sleeps on a process descriptor, so a compiler that ends at
    // once is reaped at once.
    int Reap(int64_t graceNs)
    {
        const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        const int64_t until = osHlslNowNs() + graceNs;
        int64_t backOffUs = 1000;
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR)) {
                if (exitFd >= 0)
                    close(exitFd);
                const bool reaped = r == pid;
                pid = -1;
                return reaped ? status : -1;
            }
            const int64_t left = until - osHlslNowNs();
            if (left <= 0) {
                if (exitFd >= 0)
                    close(exitFd);
                return KillAndReap();
            }
            if (exitFd >= 0) {
                pollfd ended = {exitFd, POLLIN, 0};
                poll(&ended, 1, static_cast<int>(left / 1000000 + 1));
            } else {
                // A kernel without process descriptors: a few growing naps.
                usleep(static_cast<useconds_t>(std::min<int64_t>(backOffUs, left / 1000 + 1)));
                backOffUs = std::min<int64_t>(backOffUs * 2, 100000);
            }
        }
    }

    int KillAndReap()
    {
        kill(pid, SIGKILL);
        int status = -1;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        pid = -1;
        return status;
    }

    pid_t pid = -1;
    int fd = -1;
};

osHlslStage StageOfProfile(const std::string& profile)
{
    return !profile.empty() && (profile[0] == 'p' || profile[0] == 'P') ? osHlslStage::Pixel : osHlslStage::Vertex;
}

// The clock of a compile's time limit: the compiler's processor time, so
// that a compiler waiting for a processor on a busy machine is not stopped,
// only one that works on and on. The steady clock where the system gives no
// clock of the process; the last reading when one fails (the compiler has
// gone: its closed socket tells).
class WorkClock {
public:
    explicit WorkClock(pid_t pid) { m_known = clock_getcpuclockid(pid, &m_clock) == 0; }
    int64_t operator()()
    {
        if (!m_known)
            return osHlslNowNs();
        timespec t{};
        if (clock_gettime(m_clock, &t) == 0)
            m_last = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
        return m_last;
    }

private:
    clockid_t m_clock{};
    bool m_known = false;
    int64_t m_last = 0;
};

// Answers one #include request; false when the request is malformed or
// over the limit of includes.
bool AnswerInclude(const Child& child, const osHlslSource& src, const std::string& payload, osHlslRun& run,
                   int64_t& deadlineNs, const std::function<int64_t()>& now, std::string& error)
{
    osHlslReader r(payload);
    std::string name;
    r.Str(name, osHlslWireMaxName);
    if (!r.Done()) {
        error = "sent a damaged #include request";
        return false;
    }
    const osHlslIncludeRecord* record = nullptr;
    for (const osHlslIncludeRecord& known : run.includes) {
        if (known.name == name)
            record = &known;
    }
    if (!record) {
        if (run.includes.size() >= osHlslMaxIncludes) {
            error = "asked for more than " + std::to_string(osHlslMaxIncludes) + " #include files";
            return false;
        }
        osHlslIncludeRecord added;
        added.name = name;
        // The callback's time is the game's, not the compiler's.
        const int64_t before = now();
        added.found = src.include && src.include(name, added.bytes);
        if (deadlineNs >= 0)
            deadlineNs += now() - before;
        if (!added.found || added.bytes.size() > osHlslWireMaxText) {
            added.found = false;
            added.bytes.clear();
        }
        run.includes.push_back(std::move(added));
        record = &run.includes.back();
    }
    osHlslWriter reply;
    reply.U8(record->found ? 1 : 0);
    reply.Str(record->bytes);
    // A compiler gone meanwhile shows as a closed socket at the next read.
    osHlslSendMessage(child.fd, osHlslMessage::IncludeReply, reply.bytes);
    return true;
}

} // namespace

const std::string& osHlslCompilerPath()
{
    static const std::string path = [] {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (n > 0) {
            std::string beside(self, static_cast<size_t>(n));
            beside = beside.substr(0, beside.rfind('/') + 1) + "dchlslc";
            if (access(beside.c_str(), X_OK) == 0)
                return beside;
        }
#ifdef DC_HLSL_COMPILER_PATH
        if (access(DC_HLSL_COMPILER_PATH, X_OK) == 0)
            return std::string(DC_HLSL_COMPILER_PATH);
#endif
        return std::string();
    }();
    return path;
}

uint64_t osHlslCompilerIdentity()
{
    static const uint64_t identity = [] {
        const std::string& path = osHlslCompilerPath();
        const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return uint64_t(0);
        uint64_t h = osHlslHash(nullptr, 0);
        char buffer[64 * 1024];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof(buffer))) > 0)
            h = osHlslHash(buffer, static_cast<size_t>(n), h);
        close(fd);
        return n == 0 ? h : uint64_t(0);
    }();
    return identity;
}

namespace {

// The compiler kept for the run: started at the first compile, ended and
// started anew after anything that leaves its state in doubt. One compile
// at a time talks to it.
struct Kept {
    std::mutex lock;
    std::unique_ptr<Child> child;
};

Kept& TheKept()
{
    // Never destroyed: a compile may still run on another thread at exit.
    // The program's end closes the socket, on which the compiler ends too.
    static Kept* kept = new Kept;
    return *kept;
}

// Sends the compile to the kept compiler, starting one when there is none or
// the kept one has gone since its last answer.
bool SendCompile(Kept& kept, const std::string& path, const std::string& request, std::string& error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!kept.child) {
            auto child = std::make_unique<Child>();
            if (!child->Start(path, error))
                return false;
            kept.child = std::move(child);
        }
        if (osHlslSendMessage(kept.child->fd, osHlslMessage::Compile, request))
            return true;
        kept.child->Reap(kExitGraceNs);
        kept.child.reset();
        error = "did not take the request";
    }
    return false;
}

} // namespace

osHlslRun osHlslRunCompiler(const osHlslSource& src, int32_t timeoutMs, int32_t stallMs, osHlslResult& out)
{
    osHlslRun run;
    out = osHlslResult();
    out.stage = StageOfProfile(src.profile);
    Kept& kept = TheKept();
    std::unique_lock<std::mutex> hold(kept.lock, std::defer_lock);
    // Any failure ends the compiler: it may be mid-message or damaged.
    auto fail = [&](const std::string& why) {
        if (hold.owns_lock() && kept.child)
            kept.child.reset();
        out.log += "the HLSL compiler " + why + "\n";
        return run;
    };

    osHlslWriter request;
    request.U32(stallMs > 0 ? static_cast<uint32_t>(stallMs) : 0);
    osHlslPutSource(request, src);
    if (src.text.size() > osHlslWireMaxText || request.bytes.size() > osHlslWireMaxMessage)
        return fail("does not take sources this large");
    const std::string& path = osHlslCompilerPath();
    if (path.empty())
        return fail("program dchlslc was not found");
    hold.lock();
    std::string error;
    if (!SendCompile(kept, path, request.bytes, error))
        return fail("could not be started: " + error);
    Child& child = *kept.child;

    WorkClock work(child.pid);
    const std::function<int64_t()> now = [&work] { return work(); };
    int64_t deadlineNs = timeoutMs > 0 ? now() + int64_t(timeoutMs) * 1000000 : -1;
    for (;;) {
        osHlslMessage kind = osHlslMessage::Result;
        std::string payload;
        const osHlslReceive status = osHlslReceiveMessage(child.fd, deadlineNs, kind, payload, now);
        if (status == osHlslReceive::TimedOut) {
            child.KillAndReap();
            return fail("took longer than " + std::to_string(timeoutMs) + " ms and was stopped");
        }
        if (status == osHlslReceive::Closed) {
            const int wait = child.Reap(kExitGraceNs);
            if (wait != -1 && WIFSIGNALED(wait)) {
                run.repeatable = IsCrashSignal(WTERMSIG(wait));
                return fail("crashed (" + SignalName(WTERMSIG(wait)) + ")");
            }
            if (wait != -1 && WIFEXITED(wait))
                return fail("ended without a result (exit status " + std::to_string(WEXITSTATUS(wait)) + ")");
            return fail("ended without a result");
        }
        if (status == osHlslReceive::Damaged)
            return fail("sent a damaged message");
        if (kind == osHlslMessage::Include) {
            if (!AnswerInclude(child, src, payload, run, deadlineNs, now, error))
                return fail(error);
            continue;
        }
        if (kind != osHlslMessage::Result)
            return fail("sent a message out of turn");
        osHlslReader r(payload);
        bool ok = false;
        osHlslResult result;
        if (!osHlslGetResult(r, ok, result) || !r.Done())
            return fail("sent a damaged result");
        // A source the compiler rejected may be one that upset its state
        // short of a crash: the next compile gets a fresh compiler.
        if (!ok)
            kept.child.reset();
        out = std::move(result);
        run.ok = ok;
        run.repeatable = true;
        return run;
    }
}

void osHlslStopCompiler()
{
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.child.reset();
}
