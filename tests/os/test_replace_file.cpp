// Whole-file saves: a save that fails at any step (creating the temporary,
// a write cut short by a full disk, the flush, the close, the rename)
// leaves the old file byte for byte and no temporary behind, and says which
// step failed; the temporaries of killed writers are removed, those of
// writers still running are not.
#include "os/osReplaceFile.h"
#include "tools/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sorted because a directory iterator gives names in no set order, and the tests compare whole
// lists.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A pid that ran and has gone.
pid_t DeadPid()
{
    // The child leaves with _exit, which skips the exit handlers and stream buffers it shares by
    // copy with the test process. The parent must then wait for it: until it is reaped, the child
    // remains as a zombie and its pid still counts as existing.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(ReplaceFile, EveryFailedStepKeepsTheOldFile)
{
    fixtures::TempDir dir;
    const std::string path = dir.File("Config.MCS");
    // The length is given because the text holds zero bytes, at which the plain constructor would
    // stop: 3 letters, 4 raw bytes and 13 characters of text make 20.
    const std::string old = std::string("DC2\x01\x00\x00\x10 old settings", 20);
    // Longer than the 1234 given in the half-way case, so that fault falls inside the data. It
    // also differs from the old content in length, so a partial overwrite cannot pass for the old
    // file.
    const std::string fresh(5000, 'n');
    const struct {
        const char* what;
        osWriteFault fault;
        const char* says;
    } cases[] = {
        {"read-only folder", {osWriteStep::Create, EROFS, 0}, "creating"},
        {"no permission", {osWriteStep::Create, EACCES, 0}, "creating"},
        {"disk full at once", {osWriteStep::Write, ENOSPC, 0}, "writing"},
        {"disk full half way", {osWriteStep::Write, ENOSPC, 1234}, "writing"},
        {"flush fails", {osWriteStep::Sync, EIO, 0}, "flushing"},
        {"close fails", {osWriteStep::Close, EDQUOT, 0}, "closing"},
        {"rename fails", {osWriteStep::Rename, EXDEV, 0}, "renaming over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh on each pass, so a case does not depend on what the one before left
        // behind.
        ASSERT_TRUE(fixtures::WriteWholeFile(path, old));
        osInjectWriteFault(c.fault);
        std::string error;
        EXPECT_FALSE(osReplaceFile(path, fresh.data(), fresh.size(), error));
        // Cleared before anything is checked, so the next pass and the successful save at the end
        // start without a fault.
        osClearWriteFault();
        EXPECT_EQ(fixtures::ReadWholeFile(path), old);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Config.MCS"}) << "no temporary left";
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the failed step; the system's text for the error may follow anywhere.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
        EXPECT_NE(error.find(std::strerror(c.fault.error)), std::string::npos) << error;
    }
    std::string error;
    // The same save with no fault set must succeed, which shows that the failures came from the
    // injected faults and left nothing that blocks a later save.
    ASSERT_TRUE(osReplaceFile(path, fresh.data(), fresh.size(), error)) << error;
    EXPECT_EQ(fixtures::ReadWholeFile(path), fresh);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Config.MCS"});
}

TEST(ReplaceFile, NewFileKeepsTheOldPermissionsAndAMissingFolderFails)
{
    fixtures::TempDir dir;
    const std::string path = dir.File("Lighting.MCS");
    ASSERT_TRUE(fixtures::WriteWholeFile(path, "old"));
    // Renaming a new file over the old one brings the new file's mode with it, so the old mode has
    // to be carried across on purpose.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(osReplaceFile(path, "new", 3, error)) << error;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    EXPECT_FALSE(osReplaceFile(dir.File("Nowhere/Flare.MCS"), "x", 1, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(ReplaceFile, TemporariesOfKilledWritersGoThoseOfRunningOnesStay)
{
    fixtures::TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(getpid());
    // A temporary is named after its target, then .tmp, the writer's pid, a dash and a number.
    // Three names have a dead pid in that form, and one carries this process's pid. The last four
    // are near misses: no pid at all, a letter after the digits, no number after the dash, and a
    // dash before the pid.
    const std::vector<std::string> made = {
        "Config.MCS.tmp" + dead + "-0",  "Config.MCS.tmp" + dead + "-1", "Config.MCS.tmp" + alive + "-9",
        "Flare.MCS.tmp" + dead + "-0",   "Notes.tmp",                    "Shot.tmp12x-1",
        "Config.MCS.tmp" + dead + "-",   "Config.MCS.tmp-" + dead + "-2",
    };
    for (const std::string& name : made)
        ASSERT_TRUE(fixtures::WriteWholeFile(dir.File(name), "left"));
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.File("Config.MCS"), "old"));

    // A save of one file takes its own dead temporaries along.
    std::string error;
    ASSERT_TRUE(osReplaceFile(dir.File("Config.MCS"), "new", 3, error)) << error;
    std::vector<std::string> left = Names(dir.Path());
    EXPECT_EQ(std::count(left.begin(), left.end(), "Config.MCS.tmp" + dead + "-0"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "Config.MCS.tmp" + dead + "-1"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "Flare.MCS.tmp" + dead + "-0"), 1) << "another file's";

    // A sweep of the folder takes every dead one, and only ours.
    EXPECT_EQ(osRemoveDeadTemporaries(dir.Path()), 1);
    // The sweep counted 1 because the save had already removed both dead Config.MCS temporaries,
    // leaving Flare.MCS's as the one dead file.
    left = Names(dir.Path());
    std::vector<std::string> expect = {"Config.MCS",
                                       "Config.MCS.tmp" + alive + "-9",
                                       "Config.MCS.tmp" + dead + "-",
                                       "Config.MCS.tmp-" + dead + "-2",
                                       "Notes.tmp",
                                       "Shot.tmp12x-1"};
    // Where the names with pids fall depends on the digits of the two pids, which differ from run
    // to run, so the expected list is sorted as Names sorts its own.
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(left, expect);
    EXPECT_TRUE(osIsTemporaryName("Config.MCS.tmp" + alive + "-9"));
    EXPECT_FALSE(osIsTemporaryName("Notes.tmp"));
}

} // namespace
