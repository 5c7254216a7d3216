#include "tools/dcsavesoak/SaveSoak.h"

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "frontend/dcConfigFile.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"
#include "os/osReplaceFile.h"
#include "tools/fixtures/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace savesoak {

namespace {

// What the child tells: loaded (with the counter it found), a save begun,
// a save finished, a save that failed.
enum Kind : int32_t { Loaded = 1, Begun = 2, Done = 3, Failed = 4 };
struct Message {
    int32_t kind;
    int32_t counter;
};

const char* const kConfigPath = "Misc/Config.MCS";

std::string Here()
{
    std::vector<char> buf(4096);
    return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

// The values of save number k: the counter stands in a high score, a
// record, the player name (so the file's length changes too) and the levels.
void SetState(int32_t k)
{
    dcConfig c;
    c.resolutionTexts.push_back(dcString::FromChars("800*600@32"));
    c.resolution = 0;
    c.playerName = dcFormat("Run%d", k);
    c.secondName = dcString::FromChars("Second");
    for (auto& block : c.flagBlocks) {
        block.assign(static_cast<size_t>(dcConfigFlagEntries), dcConfigFlagEntry{0, 0, 0});
        block[0][0] = 1;
    }
    for (auto& list : c.recordLists) {
        list.assign(1, dcConfigRecord{});
        list[0].name = dcString::FromChars("Orvel");
        list[0].values[0] = k;
    }
    for (int32_t i = 0; i < dcHighScoreLimit; ++i) {
        dcHighScoreEntry e;
        e.playerName = dcFormat("P%d", i);
        e.carName = dcString::FromChars("CAR");
        e.level = 1;
        e.cash = i == 0 ? k : 600 - 25 * i;
        e.ratio = 1.5f;
        c.highScores.push_back(e);
    }
    c.currentLevel = k % 50;
    c.highestLevel = 50 + k % 50;
    dcGetConfig() = c;
    dcSetDefaultKeyBindings();
}

bool ReadAll(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return true;
}

int32_t Temporaries(const std::string& folder)
{
    int32_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += osIsTemporaryName(e->d_name) ? 1 : 0;
        closedir(d);
    }
    return n;
}

void Send(int fd, int32_t kind, int32_t counter)
{
    const Message m{kind, counter};
    // A pipe write this small is whole or not at all.
    if (write(fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        _exit(2);
}

// The child: starts as the game does (loads the file), then saves without
// end until it is killed.
[[noreturn]] void Child(int fd)
{
    dcGetConfig() = dcConfig();
    int32_t k = -1;
    if (dcReadConfigFile() && !dcGetConfig().highScores.empty())
        k = dcGetConfig().highScores[0].cash;
    Send(fd, Loaded, k);
    if (k < 0)
        _exit(3);
    for (;;) {
        ++k;
        SetState(k);
        Send(fd, Begun, k);
        Send(fd, dcWriteConfigFile() ? Done : Failed, k);
    }
}

// The bytes of save k, made once in a folder of their own.
class Expected {
public:
    explicit Expected(const std::string& soakFolder) : m_soak(soakFolder)
    {
        ::mkdir((m_dir.Path() + "/Misc").c_str(), 0755);
    }
    const std::string& Bytes(int32_t k)
    {
        auto it = m_bytes.find(k);
        if (it != m_bytes.end())
            return it->second;
        std::string bytes;
        if (::chdir(m_dir.Path().c_str()) == 0) {
            SetState(k);
            if (dcWriteConfigFile())
                ReadAll(kConfigPath, bytes);
        }
        if (::chdir(m_soak.c_str()) != 0)
            bytes.clear();
        return m_bytes[k] = bytes;
    }

private:
    fixtures::TempDir m_dir;
    std::string m_soak;
    std::map<int32_t, std::string> m_bytes;
};

// The counter of the file as the game reads it, -1 when it does not load.
int32_t LoadedCounter()
{
    dcGetConfig() = dcConfig();
    if (!dcReadConfigFile() || dcGetConfig().highScores.empty())
        return -1;
    return dcGetConfig().highScores[0].cash;
}

class Soak {
public:
    Soak(const Options& options, Report& report)
        : m_options(options), m_report(report), m_random(options.seed), m_expected(options.folder)
    {
    }

    void Run()
    {
        if (!Start())
            return;
        for (int32_t i = 0; i < m_options.kills && m_report.problems.size() < 20; ++i)
            KillOnce(i);
        // One save to the end: the temporaries of the killed saves go.
        SetState(1 << 30);
        if (!dcWriteConfigFile())
            Problem("the last save failed");
        m_report.temporariesAtEnd = Temporaries("Misc");
        if (m_report.temporariesAtEnd != 0)
            Problem(std::to_string(m_report.temporariesAtEnd) + " temporaries left after the last save");
    }

private:
    bool Start()
    {
        if (::mkdir("Misc", 0755) != 0 && errno != EEXIST) {
            Problem("cannot make the Misc folder");
            return false;
        }
        // A save's time here, so the kills can fall inside saves.
        const auto begin = std::chrono::steady_clock::now();
        constexpr int32_t kRuns = 20;
        for (int32_t k = 0; k < kRuns; ++k) {
            SetState(0);
            if (!dcWriteConfigFile()) {
                Problem("a save fails even without kills");
                return false;
            }
        }
        m_report.saveMicroseconds =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() / kRuns;
        return true;
    }

    void Problem(const std::string& what) { m_report.problems.push_back(what); }

    // Reads one message; false at the end of the pipe or after the limit.
    bool Receive(int fd, Message& m, int32_t limitMs)
    {
        size_t got = 0;
        while (got < sizeof m) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, limitMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t n = read(fd, reinterpret_cast<char*>(&m) + got, sizeof m - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    void KillOnce(int32_t round)
    {
        std::string before;
        ReadAll(kConfigPath, before);
        int fds[2];
        if (pipe(fds) != 0) {
            Problem("pipe failed");
            return;
        }
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            Problem("fork failed");
            return;
        }
        if (child == 0) {
            close(fds[0]);
            Child(fds[1]);
        }
        close(fds[1]);

        // The moment: after 0 to 3 finished saves, then a random part of up
        // to two saves' time, so kills land before, inside and between saves.
        std::uniform_int_distribution<int32_t> saves(0, 3);
        std::uniform_real_distribution<double> part(0.0, 2.0 * std::max(m_report.saveMicroseconds, 50.0));
        const int32_t wanted = saves(m_random);
        const auto pause = std::chrono::microseconds(static_cast<int64_t>(part(m_random)));
        int32_t loaded = -2, begun = -1, done = -1;
        bool failed = false;
        Message m{};
        int32_t finished = 0;
        // Waits for the child's own reports, with a generous limit.
        while (finished < wanted || loaded == -2) {
            if (!Receive(fds[0], m, 20000))
                break;
            Note(m, loaded, begun, done, failed);
            finished += m.kind == Done ? 1 : 0;
        }
        std::this_thread::sleep_for(pause);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (Receive(fds[0], m, 1000))
            Note(m, loaded, begun, done, failed);
        close(fds[0]);
        ++m_report.kills;
        if (loaded >= 0 && done > loaded)
            m_report.savesDone += done - loaded;
        Check(round, before, loaded, begun, done, failed);
    }

    static void Note(const Message& m, int32_t& loaded, int32_t& begun, int32_t& done, bool& failed)
    {
        if (m.kind == Loaded)
            loaded = m.counter;
        else if (m.kind == Begun)
            begun = m.counter;
        else if (m.kind == Done)
            done = m.counter;
        else if (m.kind == Failed)
            failed = true;
    }

    void Check(int32_t round, const std::string& before, int32_t loaded, int32_t begun, int32_t done, bool failed)
    {
        const std::string at = "kill " + std::to_string(round) + ": ";
        if (failed)
            Problem(at + "a save reported failure");
        if (loaded == -1)
            Problem(at + "the child could not load the file it started with");
        // The last finished save (or the file as it was), and the one under
        // way when the kill came.
        const bool finishedOne = loaded >= 0 && done > loaded;
        const bool underWay = loaded >= 0 && begun > std::max(done, loaded);
        const std::string last = finishedOne ? m_expected.Bytes(done) : before;
        std::string now;
        if (!ReadAll(kConfigPath, now)) {
            Problem(at + "the file is gone");
            return;
        }
        if (underWay)
            ++m_report.killsInSave;
        int32_t counter = -1;
        if (now == last) {
            counter = finishedOne ? done : loaded;
        } else if (underWay && now == m_expected.Bytes(begun)) {
            counter = begun;
            ++m_report.newerFile;
        } else {
            Problem(at + "the file (" + std::to_string(now.size()) + " bytes) is neither save " +
                    std::to_string(done) + " nor " + std::to_string(begun));
            return;
        }
        if (counter >= 0 && LoadedCounter() != counter)
            Problem(at + "the file does not load as save " + std::to_string(counter));
        const int32_t temporaries = Temporaries("Misc");
        m_report.mostTemporaries = std::max(m_report.mostTemporaries, temporaries);
        // The killed save's own, at most; earlier ones went with the next save.
        if (temporaries > 1)
            Problem(at + std::to_string(temporaries) + " temporaries beside the file");
    }

    const Options& m_options;
    Report& m_report;
    std::mt19937 m_random;
    Expected m_expected;
};

} // namespace

Report Run(const Options& options)
{
    Report report;
    const std::string previous = Here();
    if (::chdir(options.folder.c_str()) != 0) {
        report.problems.push_back("cannot enter " + options.folder);
        return report;
    }
    dcUnmountAll();
    dcMountFileSystem(new dcDirectoryFileSystem);
    // The soak starts from save 0.
    ::mkdir("Misc", 0755);
    SetState(0);
    if (!dcWriteConfigFile())
        report.problems.push_back("the first save failed");
    else
        Soak(options, report).Run();
    dcUnmountAll();
    if (!previous.empty() && ::chdir(previous.c_str()) != 0)
        report.problems.push_back("cannot return to " + previous);
    return report;
}

std::string Describe(const Report& r)
{
    std::ostringstream out;
    out << "kills: " << r.kills << ", of them inside a save: " << r.killsInSave
        << " (file already the new save: " << r.newerFile << ")\n";
    out << "saves finished by the children: " << r.savesDone << ", one save takes " << static_cast<int>(r.saveMicroseconds)
        << " us\n";
    out << "most temporaries beside the file after a kill: " << r.mostTemporaries
        << ", after the last save: " << r.temporariesAtEnd << "\n";
    out << "problems: " << r.problems.size() << "\n";
    for (const std::string& p : r.problems)
        out << "  " << p << "\n";
    return out.str();
}

} // namespace savesoak
