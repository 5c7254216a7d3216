// Saving "Misc\Config.MCS" never loses the saved progress: a save that
// fails (a full disk, a read-only folder, any step of the write) leaves the
// old file byte for byte, says why in the log and the program goes on; a
// save killed at any moment leaves the last save or the one under way.
#include "frontend/dcConfigFile.h"
#include "os/osReplaceFile.h"
#include "tests/frontend/ConfigKit.h"
#include "tools/dcsavesoak/SaveSoak.h"
#include "tools/fixtures/ConfigWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ScratchMount.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace {

using namespace configtest;

class ConfigSave : public ConfigTest {
protected:
    // A file with progress 3 of 4 and three high scores, loaded; then the
    // values of a later save are set but not yet saved.
    void LoadProgressThenChangeIt()
    {
        fixtures::ConfigFile f;
        f.currentLevel = 3;
        f.highestLevel = 4;
        for (int32_t cash : {900, 800, 700})
            f.highScores.push_back({"Ann", "CAR", 3, cash, 5.0f});
        f.highScoreCount = 3;
        ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
        dcLoadConfig();
        ASSERT_EQ(dcGetConfig().highestLevel, 4);
        ASSERT_EQ(dcGetConfig().highScores.size(), 3u);
        dcGetConfig().currentLevel = 0;
        dcGetConfig().highestLevel = 0;
        dcGetConfig().highScores.clear();
    }

    // The file still loads as the old save.
    void ExpectOldSaveLoads(const std::string& old)
    {
        EXPECT_EQ(ConfigBytes(), old);
        ResetConfig();
        dcLoadConfig();
        EXPECT_EQ(dcGetConfig().currentLevel, 3);
        EXPECT_EQ(dcGetConfig().highestLevel, 4);
        ASSERT_EQ(dcGetConfig().highScores.size(), 3u);
        EXPECT_EQ(dcGetConfig().highScores[2].cash, 700);
    }

    static bool Logged(const fixtures::LogCapture& log, const std::string& what)
    {
        for (const std::string& line : log.Lines())
            if (line.find("Misc\\Config.MCS was not saved") != std::string::npos &&
                line.find(what) != std::string::npos)
                return true;
        return false;
    }

    static size_t Temporaries(const std::string& folder)
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            n += osIsTemporaryName(e.path().filename().string()) ? 1 : 0;
        return n;
    }
};

// Through the write seam, each step failing in turn; the next save that can
// be made is made.
TEST_F(ConfigSave, FailedWriteKeepsTheOldFileByteForByte)
{
    LoadProgressThenChangeIt();
    const std::string old = ConfigBytes();
    const struct {
        const char* what;
        osWriteFault fault;
        const char* says;
    } cases[] = {
        {"disk full half way", {osWriteStep::Write, ENOSPC, 40}, "No space left on device"},
        {"read-only folder", {osWriteStep::Create, EROFS, 0}, "Read-only file system"},
        {"flush to disk fails", {osWriteStep::Sync, EIO, 0}, "Input/output error"},
        {"close fails", {osWriteStep::Close, EDQUOT, 0}, "quota"},
        {"rename fails", {osWriteStep::Rename, EACCES, 0}, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::LogCapture log(1);
        osInjectWriteFault(c.fault);
        EXPECT_FALSE(dcWriteConfigFile());
        osClearWriteFault();
        EXPECT_EQ(ConfigBytes(), old);
        EXPECT_TRUE(Logged(log, c.says)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(Temporaries(dir.Path() + "/Misc"), 0u);
    }
    ExpectOldSaveLoads(old);

    // Saving works again once it can: the new values are in the file.
    dcGetConfig().highestLevel = 2;
    EXPECT_TRUE(dcWriteConfigFile());
    ResetConfig();
    dcLoadConfig();
    EXPECT_EQ(dcGetConfig().highestLevel, 2);
}

// The save made as a game begins: the same file a plain save writes, put
// in place on a worker through the same temporary and rename; nothing is
// written while the file already holds the values; a failed one keeps the
// old file, says why and is made again by the next save.
TEST_F(ConfigSave, TheBackgroundSaveWritesWhatASaveWritesAndLeavesAnUnchangedFileAlone)
{
    LoadProgressThenChangeIt();
    const std::string old = ConfigBytes();
    // The file's identity on disk (0: none).
    auto inode = [&]() -> uint64_t {
        struct stat st {};
        return stat(ConfigPath().c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
    };

    dcSaveConfigInBackground();
    dcWaitForConfigSave();
    const std::string inBackground = ConfigBytes();
    EXPECT_NE(inBackground, old);
    EXPECT_EQ(Temporaries(dir.Path() + "/Misc"), 0u);
    ASSERT_TRUE(dcWriteConfigFile());
    EXPECT_EQ(ConfigBytes(), inBackground);

    // Unchanged values: the file is not replaced (a rename gives it a new
    // identity).
    const uint64_t before = inode();
    dcSaveConfigInBackground();
    dcWaitForConfigSave();
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(ConfigBytes(), inBackground);

    // A failing one keeps the file, and the next save makes it.
    dcGetConfig().highestLevel = 2;
    {
        fixtures::LogCapture log(1);
        osInjectWriteFault({osWriteStep::Rename, EACCES, 0});
        dcSaveConfigInBackground();
        dcWaitForConfigSave();
        osClearWriteFault();
        EXPECT_EQ(ConfigBytes(), inBackground);
        EXPECT_TRUE(Logged(log, "Permission denied")) << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(Temporaries(dir.Path() + "/Misc"), 0u);
    }
    dcSaveConfigInBackground();
    dcWaitForConfigSave();
    EXPECT_NE(inode(), before);
    ResetConfig();
    dcLoadConfig();
    EXPECT_EQ(dcGetConfig().highestLevel, 2);

    // A file changed on disk behind the program's back is written again.
    ASSERT_TRUE(WriteConfig(old));
    ResetConfig();
    dcLoadConfig();
    dcGetConfig().highestLevel = 2;
    dcSaveConfigInBackground();
    dcWaitForConfigSave();
    ResetConfig();
    dcLoadConfig();
    EXPECT_EQ(dcGetConfig().highestLevel, 2);
}

// A real full disk and a real read-only folder: a small file system over
// the Misc folder, filled up, or remounted read-only (a mode of 0555 would
// not stop root).
TEST_F(ConfigSave, FullDiskAndReadOnlyFolderKeepTheOldFile)
{
    const std::string misc = dir.Path() + "/Misc";
    const struct {
        const char* what;
        bool (fixtures::ScratchMount::*spoil)();
        const char* says;
    } cases[] = {
        {"full disk", &fixtures::ScratchMount::Fill, "No space left on device"},
        {"read-only folder", &fixtures::ScratchMount::MakeReadOnly, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        fixtures::ScratchMount disk(misc, 64 * 1024);
        if (!disk.Ok())
            GTEST_SKIP() << "no small file system here: " << disk.Why();
        LoadProgressThenChangeIt();
        const std::string old = ConfigBytes();
        ASSERT_GT(old.size(), 100u);
        ASSERT_TRUE((disk.*c.spoil)());
        fixtures::LogCapture log(1);
        EXPECT_FALSE(dcWriteConfigFile());
        EXPECT_TRUE(Logged(log, c.says));
        EXPECT_EQ(Temporaries(misc), 0u);
        ExpectOldSaveLoads(old);
    }
}

// A process saving over and over, killed at random moments: after every
// kill the file is exactly the last save or the one under way, and loads as
// it. The dcsavesoak tool runs the same a thousand times.
TEST(ConfigKill, KilledSavesLeaveTheLastOrTheSaveUnderWay)
{
    fixtures::WorkDir dir;
    savesoak::Options options;
    options.folder = dir.Path();
    options.kills = 100;
    options.seed = 7;
    const savesoak::Report report = savesoak::Run(options);
    EXPECT_TRUE(report.problems.empty()) << savesoak::Describe(report);
    EXPECT_EQ(report.kills, 100);
    EXPECT_GT(report.killsInSave, 0) << "some kills fall inside a save";
    EXPECT_EQ(report.temporariesAtEnd, 0);
}

} // namespace
