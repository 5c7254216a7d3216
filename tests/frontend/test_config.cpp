// "Misc\Config.MCS": the defaults written when it is missing or unusable,
// reading through the options' callbacks, the stored binding order, and a
// damaged file: cut short, or with counts it cannot hold.
#include "engine/sound/dcVolumeGroup.h"
#include "frontend/dcConfigFile.h"
#include "game/services/dcKeyBindings.h"
#include "tests/frontend/ConfigKit.h"
#include "tools/fixtures/ConfigWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TxcWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using namespace configtest;
using fixtures::ConfigField;
using fixtures::ConfigFile;

using Config = ConfigTest;

// Checks the shared part of the default table, which does not depend on the language: 20 entries
// at level 1, with cash falling by 25 per place from 600 for entry 0 to 125 for entry 19. Names
// and ratios depend on the texts and the car types, so the callers check those.
void ExpectDefaultHighScores(const dcConfig& c)
{
    // A failed ASSERT returns from this helper alone and the calling test runs on. It stands
    // before the loop so that a short table is not indexed past its end.
    ASSERT_EQ(c.highScores.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const dcHighScoreEntry& e = c.highScores[i];
        EXPECT_EQ(e.cash, 600 - 25 * static_cast<int32_t>(i));
        EXPECT_EQ(e.level, 1);
    }
}

TEST_F(Config, MissingFileWritesTheDefaultsAtOnceAndReadsThemBackEqual)
{
    dcLoadConfig();
    // Kept as the reference for the end of the test, where a save made after a fresh load has to
    // give the same bytes.
    const std::string written = ConfigBytes();
    ASSERT_GT(written.size(), 10u) << "the defaults are written at once";

    const dcConfig& c = dcGetConfig();
    ExpectDefaultHighScores(c);
    for (size_t i = 0; i < 20; ++i) {
        const dcHighScoreEntry& e = c.highScores[i];
        // Which entry gets which of the three names is left open, so the test accepts any of them
        // in each place.
        const std::string name = Str(e.playerName);
        EXPECT_TRUE(name == "Ann" || name == "Bob" || name == "Cyd") << name;
        // The inner brackets make the division an integer one before the cast to float: 600 / 180
        // gives 3, 525 / 180 gives 2 and 125 / 180 gives 0. Dividing as floats would expect 3.33
        // for the first entry and fail.
        EXPECT_EQ(e.ratio, static_cast<float>((600 - 25 * static_cast<int32_t>(i)) / 180)) << "whole units";
    }
    const int32_t lobby[6] = {c.lobbyGameType, c.lobbyMinutes,  c.lobbyPercentSetting,
                              c.lobbyPedestrians, c.lobbySky, c.lobbyCar};
    const int32_t shipped[6] = {0, 5, 4, 4, 2, 0};
    // Compares the six lobby values in one go. Both arrays must list them in the same order, and a
    // failure does not tell which of them differs.
    EXPECT_EQ(std::memcmp(lobby, shipped, sizeof(lobby)), 0);
    EXPECT_EQ(c.resolution.value, 1) << "800*600@32";
    EXPECT_EQ(c.effectsDetail.value, 3);
    EXPECT_EQ(c.videoValue4.value, 50);
    EXPECT_EQ(c.musicVolume.value, 0.5f);
    EXPECT_EQ(Str(c.playerName), "Driver");
    EXPECT_EQ(Str(c.secondName), "Copilot");
    ASSERT_EQ(c.recordLists[1].size(), 1u);
    EXPECT_EQ(Str(c.recordLists[1][0].name), "Orvel");
    ASSERT_EQ(c.flagBlocks[0].size(), 11u);
    EXPECT_EQ(c.flagBlocks[0][0][0], 1);
    EXPECT_EQ(c.flagBlocks[0][0][1], 0);

    // A second start reads the file: what it saves again is the same file.
    ResetConfig();
    dcLoadConfig();
    EXPECT_EQ(Str(dcGetConfig().highScores[7].playerName), Str(c.highScores[7].playerName));
    // Nothing is changed between this load and this save, so a value that the loader alters or the
    // writer stores differently shows up as a difference in the bytes.
    dcSaveConfig();
    EXPECT_EQ(ConfigBytes(), written);
}

// Each case must end the same way: the config holds the defaults and the file on disk has been
// replaced by a full one with the current magic and version.
TEST_F(Config, UnusableFilesAreReplacedByTheDefaults)
{
    ConfigFile stale;
    // A name unlike the default "Driver", so that a loader which took values from a rejected file
    // would be caught by the name check below.
    stale.playerName = "Stale";
    const std::string good = fixtures::MakeConfigMcs(stale);
    ConfigFile otherVersion = stale;
    otherVersion.version = 268435456;
    ConfigFile otherMagic = stale;
    otherMagic.magic = "DC1";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"9 bytes with a good header", good.substr(0, 9)},
        {"empty", std::string()},
        {"another version", fixtures::MakeConfigMcs(otherVersion)},
        {"another magic", fixtures::MakeConfigMcs(otherMagic)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        ASSERT_TRUE(WriteConfig(c.bytes));
        dcLoadConfig();
        EXPECT_EQ(Str(dcGetConfig().playerName), "Driver");
        ExpectDefaultHighScores(dcGetConfig());
        const std::string now = ConfigBytes();
        // Must hold before the header is taken apart, because the memcpy below reads bytes 3 to 6
        // without a check of its own.
        ASSERT_GT(now.size(), 10u);
        int32_t version = 0;
        // The version is the four bytes right after the three-byte magic. Offset 3 is not aligned
        // for an int32_t, so it is copied out and not read through a cast pointer.
        std::memcpy(&version, now.data() + 3, 4);
        EXPECT_EQ(now.substr(0, 3), "DC2");
        EXPECT_EQ(version, dcConfigVersion);
    }
}

TEST_F(Config, VolumesInTheFileSetTheSoundGroupsWhileLoading)
{
    ConfigFile f;
    // The first volume drives two groups, the menu sounds and the engine's own group, while the
    // second drives the music alone. The different values show a mix-up of the two.
    f.volumes[0] = 0.2f;
    f.volumes[1] = 0.7f;
    ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
    // All three groups start at full volume, so the 0.2 and 0.7 found afterwards can only have
    // been set by the load.
    dcGetMenuSoundGroup()->SetVolume(1.0f);
    engine->GetVolumeGroup().SetVolume(1.0f);
    dcGetMusicGroup()->SetVolume(1.0f);
    dcLoadConfig();
    EXPECT_FLOAT_EQ(dcGetMenuSoundGroup()->GetVolume(), 0.2f);
    EXPECT_FLOAT_EQ(engine->GetVolumeGroup().GetVolume(), 0.2f);
    EXPECT_FLOAT_EQ(dcGetMusicGroup()->GetVolume(), 0.7f);
    EXPECT_FLOAT_EQ(dcGetConfig().effectsVolume, 0.2f);
    // Loading goes through the same callbacks as a change made by the user, so the changed flag is
    // set after a load that read volumes.
    EXPECT_EQ(dcGetConfig().configChanged, 1) << "the volume callbacks ran";
}

// The twelve stored bindings in file order; the thirteenth is not stored
// and is CapsLock again after every load.
TEST_F(Config, BindingsAreReadInFileOrderAndSecondFireIsCapsLockAgain)
{
    // Binding i takes its two codes from keys[2 * i] and keys[2 * i + 1]. This order is the file
    // format: moving an entry would give old files' codes to the wrong actions.
    const dcGameKeyBinding* const order[12] = {&KeyThrottle, &KeyReverse, &KeySteerLeft,      &KeySteerRight,
                                               &KeyHandbrake, &KeyHorn,    &KeyFire,           &KeyBoost,
                                               &KeyEjectPassenger, &KeyAction, &KeyCamera, &KeyToggle};
    ConfigFile f;
    // Gives each slot a code of its own, 2 to 25, so that swapped or shifted slots cannot go
    // unnoticed.
    for (int32_t i = 0; i < 24; ++i)
        f.keys[i] = 2 + i;
    // Slot 23 is the second code of the last binding, KeyToggle, which is why the loop below makes
    // an exception for i == 11.
    f.keys[23] = -7; // any negative code is none
    ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
    // Moves the binding away from CapsLock first. Without this the check after the load would pass
    // even if the load left the binding alone.
    dcSetKeyCodes(KeySecondFire, 30, 31);
    dcLoadConfig();
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i]->code1, 2 + 2 * i);
        EXPECT_EQ(order[i]->code2, i == 11 ? dcInputNone : 3 + 2 * i);
    }
    EXPECT_EQ(KeySecondFire.code1, dcKeyCapsLock);
    EXPECT_EQ(KeySecondFire.code2, dcInputNone);

    // Saved and read again: the same codes, and still CapsLock.
    dcSetKeyCodes(KeySecondFire, 30, 31);
    dcSaveConfig();
    ResetConfig();
    // Puts other codes in place before the load, so that the ones checked below must come from the
    // saved file.
    dcSetDefaultKeyBindings();
    dcLoadConfig();
    // KeyToggle is entry 11 of the order, so its first code is 2 + 2 * 11 = 24. KeyHorn is entry
    // 5, so its second code is 3 + 2 * 5 = 13.
    EXPECT_EQ(KeyToggle.code1, 24);
    EXPECT_EQ(KeyHorn.code2, 13);
    EXPECT_EQ(KeySecondFire.code1, dcKeyCapsLock);
}

// A file whose every value differs from the default, and per field a test
// of each.
ConfigFile Unusual()
{
    // The tests below start from this file and damage one thing in it. A value set here that
    // equalled the default would make the matching FieldCheck unable to tell a value that was read
    // from one that was not.
    ConfigFile f;
    f.resolution = "1024*768@32";
    const int32_t video[5] = {0, 0, 1, 7, 1};
    std::memcpy(f.video, video, sizeof(video));
    f.switches[0] = 1;
    f.switches[1] = 1;
    // The third switch is the gamma. 40 lies inside its range, whose top is 100, as the case with
    // 101 further down shows.
    f.switches[2] = 40;
    f.audio[0] = 0;
    f.audio[1] = 1;
    // 0.25 and 0.75 have exact float forms, so the field checks can compare them with == after the
    // trip through the file.
    f.volumes[0] = 0.25f;
    f.volumes[1] = 0.75f;
    f.keys[0] = 17;
    // The first test value is the index, the other two are the table: test[1] goes to testTable[0]
    // and test[2] to testTable[1].
    f.test[0] = 1;
    f.test[1] = 4;
    f.test[2] = 5;
    f.flags[0].fill(1);
    f.flags[1].fill(1);
    for (auto& list : f.records) {
        list[0].name = "Rec";
        list[0].values[4] = 5;
    }
    f.flagByte = 1;
    f.playerName = "Filed";
    f.secondName = "Filed2";
    for (int32_t cash : {900, 800, 700})
        f.highScores.push_back({"Who", "CAR", 2, cash, 1.0f});
    // The count is a value of its own and does not follow the size of the list. That lets the
    // damage tests write a count that disagrees with the entries present.
    f.highScoreCount = 3;
    f.currentLevel = 4;
    f.highestLevel = 6;
    // In order: game type, minutes, percent setting, pedestrians, sky and car. The car, 42, is the
    // last value, so many tests use it to show that the reading stayed in step up to the end.
    const int32_t lobby[6] = {3, 9, 8, 7, 1, 42};
    std::memcpy(f.lobby, lobby, sizeof(lobby));
    return f;
}

// The two predicates of a field must not both hold for the same config, as a test would then be
// unable to say where the value came from.
struct FieldCheck {
    ConfigField field;
    std::function<bool(const dcConfig&)> fromFile;
    std::function<bool(const dcConfig&)> atDefault;
};

// The entries must stand in file order, because the cut test takes an entry's place in this list
// as its place in the file. A new field needs an entry here at its position and a value in
// Unusual() that differs from its default.
const std::vector<FieldCheck>& FieldChecks()
{
    // Built on the first call and then shared, so callers may hold the reference. The keys entry
    // ignores its config argument and reads the global KeyThrottle, since the bindings are not
    // part of dcConfig.
    static const std::vector<FieldCheck> checks = {
        {ConfigField::Resolution, [](const dcConfig& c) { return c.resolution == 2; },
         [](const dcConfig& c) { return c.resolution == 1; }},
        {ConfigField::Video, [](const dcConfig& c) { return c.videoValue1 == 0 && c.effectsDetail == 1; },
         [](const dcConfig& c) { return c.videoValue1 == 2 && c.effectsDetail == 3; }},
        {ConfigField::Switches, [](const dcConfig& c) { return c.noPedestrians == 1 && c.gamma == 40; },
         [](const dcConfig& c) { return c.noPedestrians == 0 && c.gamma == 0; }},
        {ConfigField::Audio, [](const dcConfig& c) { return c.sampleRate == 0 && c.voiceCount == 1; },
         [](const dcConfig& c) { return c.sampleRate == 2 && c.voiceCount == 3; }},
        {ConfigField::Volumes, [](const dcConfig& c) { return c.effectsVolume == 0.25f && c.musicVolume == 0.75f; },
         [](const dcConfig& c) { return c.effectsVolume == 1.0f && c.musicVolume == 0.5f; }},
        {ConfigField::Keys, [](const dcConfig&) { return KeyThrottle.code1 == 17; },
         [](const dcConfig&) { return KeyThrottle.code1 == dcKeyUp; }},
        {ConfigField::Test, [](const dcConfig& c) { return c.testIndex == 1 && c.testTable[1] == 5; },
         [](const dcConfig& c) { return c.testIndex == 0 && c.testTable[1] == 0; }},
        {ConfigField::Flags, [](const dcConfig& c) { return c.flagBlocks[0][10][2] == 1; },
         [](const dcConfig& c) { return c.flagBlocks[0].size() == 11 && c.flagBlocks[0][10][2] == 0; }},
        {ConfigField::Records, [](const dcConfig& c) { return Str(c.recordLists[0][0].name) == "Rec"; },
         [](const dcConfig& c) { return Str(c.recordLists[0][0].name) == "Orvel"; }},
        {ConfigField::FlagByte, [](const dcConfig& c) { return c.flagByte == 1; },
         [](const dcConfig& c) { return c.flagByte == 0; }},
        {ConfigField::PlayerName, [](const dcConfig& c) { return Str(c.playerName) == "Filed"; },
         [](const dcConfig& c) { return Str(c.playerName) == "Driver"; }},
        {ConfigField::SecondName, [](const dcConfig& c) { return Str(c.secondName) == "Filed2"; },
         [](const dcConfig& c) { return Str(c.secondName) == "Copilot"; }},
        {ConfigField::HighScores, [](const dcConfig& c) { return c.highScores.size() == 3 && c.highScores[0].cash == 900; },
         [](const dcConfig& c) { return c.highScores.size() == 20 && c.highScores[0].cash == 600; }},
        {ConfigField::Progress, [](const dcConfig& c) { return c.currentLevel == 4 && c.highestLevel == 6; },
         [](const dcConfig& c) { return c.currentLevel == 0 && c.highestLevel == 0; }},
        {ConfigField::Lobby, [](const dcConfig& c) { return c.lobbyGameType == 3 && c.lobbyCar == 42; },
         [](const dcConfig& c) { return c.lobbyGameType == 0 && c.lobbyMinutes == 5 && c.lobbyCar == 0; }},
    };
    return checks;
}

// Cut at the start of each field, and one byte into it: every field before
// comes from the file, that field and all after keep their defaults.
TEST_F(Config, CutFileKeepsTheDefaultOfEveryFieldItDoesNotHoldWhole)
{
    const ConfigFile f = Unusual();
    const std::string whole = fixtures::MakeConfigMcs(f);
    const std::vector<FieldCheck>& checks = FieldChecks();
    // Runs one round past the last field. In that round the file is whole, so each field must come
    // from it and no line about a cut may be logged.
    for (size_t cutField = 0; cutField <= checks.size(); ++cutField) {
        const bool all = cutField == checks.size();
        const size_t start = all ? whole.size() : fixtures::ConfigFieldOffset(f, checks[cutField].field);
        // Where the field ends is taken from the start of the one that follows it in the enum, so
        // ConfigField needs a value after the last field checked here.
        const size_t next = all ? whole.size()
                                : fixtures::ConfigFieldOffset(f, static_cast<ConfigField>(
                                                                     static_cast<int>(checks[cutField].field) + 1));
        for (size_t cut : {start, start + 1}) {
            // A field of a single byte has no inside: start + 1 is already the start of the next
            // field, which the next round covers. The whole file is exempt, since its start and
            // next are both the file size and it would be skipped altogether.
            if (cut >= next && !all)
                continue;
            SCOPED_TRACE(testing::Message() << "cut at " << cut << " in field " << cutField);
            ResetConfig();
            // The keys check reads a global binding, which has to be back at its default before a
            // load from a file that is cut before the keys.
            dcSetDefaultKeyBindings();
            ASSERT_TRUE(WriteConfig(whole.substr(0, cut)));
            // Opened anew for each cut, just before the load, so that a line from an earlier cut
            // does not count for this one.
            fixtures::LogCapture log;
            dcLoadConfig();
            for (size_t i = 0; i < checks.size(); ++i) {
                if (i < cutField)
                    EXPECT_TRUE(checks[i].fromFile(dcGetConfig())) << "field " << i << " from the file";
                else
                    EXPECT_TRUE(checks[i].atDefault(dcGetConfig())) << "field " << i << " at its default";
            }
            bool logged = false;
            for (const std::string& line : log.Lines())
                logged = logged || line.find("ends inside the") != std::string::npos;
            EXPECT_EQ(logged, !all);
            // A cut one byte past the end would give the same whole file again.
            if (all)
                break;
        }
    }
}

// Counts the rest of the file cannot hold are bounded by it; high scores
// past twenty are read and dropped, so the fields after them still come
// from the file.
TEST_F(Config, DamagedCountsAreBoundedByTheBytesThatRemain)
{
    // Each case changes a fresh copy of Unusual() before the bytes are made. The check also gets
    // the file size, so that it can bound a list by what the bytes could hold.
    const struct {
        const char* what;
        std::function<void(ConfigFile&)> damage;
        std::function<void(const dcConfig&, size_t fileSize)> expect;
    } cases[] = {
        {"a million high scores, three there",
         [](ConfigFile& f) { f.highScoreCount = 1000000; },
         [](const dcConfig& c, size_t size) {
             // What follows the three is read as entries while it lasts.
             EXPECT_GE(c.highScores.size(), 3u);
             // At 20 bytes an entry, the file has no room for more than this, whatever the count
             // claims.
             EXPECT_LE(c.highScores.size(), size / 20);
             EXPECT_EQ(c.highScores[2].cash, 700);
         }},
        {"a negative high-score count", [](ConfigFile& f) { f.highScoreCount = -4; },
         [](const dcConfig& c, size_t) {
             // Mended from the rest of the file: the three are there.
             ASSERT_EQ(c.highScores.size(), 3u);
             EXPECT_EQ(c.highScores[2].cash, 700);
             // The progress follows the table in the file, so reading 6 here shows that the end of
             // the table was found in the right place.
             EXPECT_EQ(c.highestLevel, 6);
         }},
        {"twenty-five high scores",
         [](ConfigFile& f) {
             f.highScores.clear();
             // Cash runs from 2000 down to 1976. Places 0 to 19 are kept, so the last one kept has
             // 2000 - 19 = 1981, and the five after it are dropped.
             for (int32_t i = 0; i < 25; ++i)
                 f.highScores.push_back({"P", "C", 1, 2000 - i, 0.5f});
             f.highScoreCount = 25;
         },
         [](const dcConfig& c, size_t) {
             ASSERT_EQ(c.highScores.size(), 20u);
             EXPECT_EQ(c.highScores[19].cash, 1981);
             EXPECT_EQ(c.currentLevel, 4) << "the fields after the table are still found";
             EXPECT_EQ(c.lobbyCar, 42);
         }},
        {"a huge record count", [](ConfigFile& f) { f.recordCounts[0] = 0x7FFFFFFF; },
         [](const dcConfig& c, size_t size) { EXPECT_LE(c.recordLists[0].size(), size / 24); }},
        {"a huge flag count", [](ConfigFile& f) { f.flagCounts[1] = 0x7FFFFFFF; },
         [](const dcConfig& c, size_t size) {
             // The eleven rows of the default are allowed on top of what the file could hold at
             // three bytes a row.
             EXPECT_LE(c.flagBlocks[1].size(), 11 + size / 3);
             EXPECT_EQ(c.flagBlocks[1][5][1], 1);
         }},
        {"a flag count below eleven", [](ConfigFile& f) { f.flagCounts[0] = 2; },
         [](const dcConfig& c, size_t) {
             ASSERT_EQ(c.flagBlocks[0].size(), 11u);
             // A count of 2 does not shorten the block: its last row still comes from the file,
             // where this flag is 1 and not the default 0.
             EXPECT_EQ(c.flagBlocks[0][10][2], 1);
             EXPECT_EQ(c.lobbyCar, 42);
         }},
        {"a volume that is no number",
         [](ConfigFile& f) {
             // The bit pattern of a quiet NaN, copied in as bytes. Comparisons of order with a NaN
             // are false, so a range check that only asks for "too small" or "too large" would let
             // it through.
             const uint32_t nan = 0x7FC00000u;
             std::memcpy(&f.volumes[0], &nan, 4);
             f.volumes[1] = 7.0f;
         },
         [](const dcConfig& c, size_t) {
             // A NaN becomes 0 and not the default of 1.0, while 7.0 is brought down to the top of
             // the range, 1.0.
             EXPECT_EQ(c.effectsVolume, 0.0f);
             EXPECT_EQ(c.musicVolume, 1.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        ConfigFile f = Unusual();
        c.damage(f);
        const std::string bytes = fixtures::MakeConfigMcs(f);
        ASSERT_TRUE(WriteConfig(bytes));
        dcLoadConfig();
        c.expect(dcGetConfig(), bytes.size());
    }
}

// A damaged count or length no longer shifts the fields after it into
// nonsense: the count that makes the rest of the file read to its end is
// taken, with a log line, and every later field comes from the file.
TEST_F(Config, DamagedCountsAreMendedFromTheRestOfTheFile)
{
    const ConfigFile f = Unusual();
    const std::string whole = fixtures::MakeConfigMcs(f);
    // Overwrites the first four bytes of a field, where its count or length stands, in a copy of
    // the good file. The size and the other bytes stay as they were, so the true value can still
    // be worked out from the rest.
    const auto patched = [&](ConfigField field, int32_t value) {
        std::string bytes = whole;
        std::memcpy(bytes.data() + fixtures::ConfigFieldOffset(f, field), &value, 4);
        return bytes;
    };
    // Values too small, too large and negative. Taken at its word, length 3 of "Filed" would leave
    // "ed" to be read as the start of the next length, and count 2 of 3 would leave the third
    // score to be read as progress.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"high-score count -5", patched(ConfigField::HighScores, -5)},
        {"high-score count 2 of 3", patched(ConfigField::HighScores, 2)},
        {"high-score count 7 of 3", patched(ConfigField::HighScores, 7)},
        {"high-score count 0x80000000", patched(ConfigField::HighScores, INT32_MIN)},
        {"record count -1", patched(ConfigField::Records, -1)},
        {"record count 900", patched(ConfigField::Records, 900)},
        {"player-name length -1", patched(ConfigField::PlayerName, -1)},
        {"player-name length 3 of 5", patched(ConfigField::PlayerName, 3)},
        {"second-name length 70000", patched(ConfigField::SecondName, 70000)},
        {"resolution length 99", patched(ConfigField::Resolution, 99)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        ASSERT_TRUE(WriteConfig(c.bytes));
        fixtures::LogCapture log;
        dcLoadConfig();
        const dcConfig& config = dcGetConfig();
        // Goes through the whole list and not just the damaged field, since a wrong count does its
        // harm in the fields behind it. The high-score check also asks for exactly three entries.
        for (const FieldCheck& check : FieldChecks())
            EXPECT_TRUE(check.fromFile(config)) << "field " << static_cast<int>(check.field) << " from the file";
        EXPECT_EQ(Str(config.playerName), "Filed");
        bool mended = false;
        for (const std::string& line : log.Lines())
            mended = mended || line.find("does not match the file") != std::string::npos;
        EXPECT_TRUE(mended);
    }
}

// The case seen in the field: progress 3 of 4, a table of five, and a
// high-score count of -5. The table and the progress survive the load and
// the next save.
TEST_F(Config, NegativeHighScoreCountKeepsTheProgress)
{
    ConfigFile f;
    for (int32_t i = 0; i < 5; ++i)
        f.highScores.push_back({"Wyn", "Cab", 1, 500 - i, 2.0f});
    f.highScoreCount = -5;
    f.currentLevel = 3;
    f.highestLevel = 4;
    ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
    dcLoadConfig();
    EXPECT_EQ(dcGetConfig().currentLevel, 3);
    EXPECT_EQ(dcGetConfig().highestLevel, 4);
    ASSERT_EQ(dcGetConfig().highScores.size(), 5u);
    dcSaveConfig();
    // With the count corrected, the same description gives the expected file, so the comparison
    // covers the five entries and the progress as well as the count.
    f.highScoreCount = 5;
    EXPECT_EQ(ConfigBytes(), fixtures::MakeConfigMcs(f)) << "saved again with its true count";
}

// What the file holds is kept to its range: levels (the progress, the test
// table, each result's level) to the language's level count, key codes to
// codes an input can have, ratios to numbers.
class ConfigRanges : public ConfigTest {
protected:
    // Text 9980000 holds the level count, so this language has five levels and the upper bound in
    // the test below is 5.
    std::vector<std::pair<std::string, Entries>> MoreLanguages() override
    {
        Entries five = EnglishTexts();
        five.push_back({9980000, "5"});
        return {{"Five", five}};
    }
};

TEST_F(ConfigRanges, ValuesAreClampedToTheirRanges)
{
    // Has to come before the load, which takes the level count from the selected language while it
    // checks the values.
    ASSERT_TRUE(engine->SelectLanguageByName(dcString::FromChars("Five")));
    ConfigFile f = Unusual();
    f.currentLevel = 9;
    f.highestLevel = 2036427856;
    f.test[1] = 77;
    f.test[2] = -3;
    // A result's level is kept to 1..5, so 99 becomes 5 and -3 becomes 1. The progress and the
    // test table have 0 as their lower end, which is why -3 in the table becomes 0.
    f.highScores[0].level = 99;
    f.highScores[1].level = -3;
    const uint32_t nan = 0x7FC00000u;
    std::memcpy(&f.highScores[2].ratio, &nan, 4);
    f.keys[0] = 99999;
    // The highest code that is still accepted, as dcInputCodeEnd itself lies outside the range.
    // The 99999 beside it is turned into no key and not into the nearest code.
    f.keys[1] = dcInputCodeEnd - 1;
    ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
    fixtures::LogCapture log;
    dcLoadConfig();
    const dcConfig& c = dcGetConfig();
    EXPECT_EQ(c.currentLevel, 5) << "a won last level leaves the count";
    EXPECT_EQ(c.highestLevel, 5);
    EXPECT_EQ(c.testTable[0], 5);
    EXPECT_EQ(c.testTable[1], 0);
    ASSERT_EQ(c.highScores.size(), 3u);
    EXPECT_EQ(c.highScores[0].level, 5);
    EXPECT_EQ(c.highScores[1].level, 1);
    EXPECT_EQ(c.highScores[2].ratio, 0.0f);
    EXPECT_EQ(KeyThrottle.code1, dcInputNone);
    EXPECT_EQ(KeyThrottle.code2, dcInputCodeEnd - 1);
    EXPECT_EQ(c.lobbyCar, 42) << "what follows is read";
    bool said = false;
    // Compares the full line, so the name of the value, the range and the number taken are all
    // fixed by this test.
    for (const std::string& line : log.Lines())
        said = said || line == "Misc\\Config.MCS: HighestLevel 2036427856 is outside 0..5; 5 taken";
    EXPECT_TRUE(said);
}

// A value that indexes a list (an option's choices, the test table, a
// lobby setting) or a level is kept only inside its range; outside it the
// value stays at its default and the next values are still read.
TEST_F(Config, IndicesOutsideTheirListsKeepTheirDefaults)
{
    // Most of these lie just outside their range. They fall back to the default and are not moved
    // to the nearest end: gamma 101 gives 0 and not 100, and sky 4 gives 2.
    const struct {
        const char* what;
        std::function<void(ConfigFile&)> damage;
        std::function<bool(const dcConfig&)> atDefault;
    } cases[] = {
        {"detail 4", [](ConfigFile& f) { f.video[4] = 4; }, [](const dcConfig& c) { return c.effectsDetail == 3; }},
        {"gamma 101", [](ConfigFile& f) { f.switches[2] = 101; }, [](const dcConfig& c) { return c.gamma == 0; }},
        {"voices -1", [](ConfigFile& f) { f.audio[1] = -1; }, [](const dcConfig& c) { return c.voiceCount == 3; }},
        {"test index 3", [](ConfigFile& f) { f.test[0] = 3; }, [](const dcConfig& c) { return c.testIndex == 0; }},
        {"level -2", [](ConfigFile& f) { f.currentLevel = -2; }, [](const dcConfig& c) { return c.currentLevel == 0; }},
        {"30 minutes index", [](ConfigFile& f) { f.lobby[1] = 30; },
         [](const dcConfig& c) { return c.lobbyMinutes == 5; }},
        {"sky 4", [](ConfigFile& f) { f.lobby[4] = 4; }, [](const dcConfig& c) { return c.lobbySky == 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        ConfigFile f = Unusual();
        c.damage(f);
        ASSERT_TRUE(WriteConfig(fixtures::MakeConfigMcs(f)));
        dcLoadConfig();
        EXPECT_TRUE(c.atDefault(dcGetConfig()));
        EXPECT_EQ(dcGetConfig().lobbyCar, 42) << "what follows is read";
        // For the case with level -2 this is the other half of the same field: the current level
        // falls back while the highest level beside it is kept.
        EXPECT_EQ(dcGetConfig().highestLevel, 6);
    }
}

// The default table: the car types are loaded first; without names, car
// types or a time limit nothing divides by zero.
class DefaultScores : public ConfigTest {
protected:
    std::vector<std::pair<std::string, Entries>> MoreLanguages() override
    {
        // Text 5550000 is the number of names, 5550001 the first name and 9990006 the time limit
        // by which the cash is divided. Each language leaves out one of the divisors or sets it to
        // zero.
        return {{"NoNames", {{9990006, "180"}}},
                {"ZeroNames", {{5550000, "0"}, {9990006, "180"}}},
                {"NoTime", {{5550000, "1"}, {5550001, "Ann"}}},
                {"ZeroTime", {{5550000, "1"}, {5550001, "Ann"}, {9990006, "0"}}}};
    }
};

TEST_F(DefaultScores, NeverDivideByZero)
{
    const struct {
        const char* language;
        const char* name;
        bool ratios;
    } cases[] = {
        {"NoNames", "", true}, {"ZeroNames", "", true}, {"NoTime", "Ann", false}, {"ZeroTime", "Ann", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(engine->SelectLanguageByName(dcString::FromChars(c.language)));
        // Called directly, without a config file. The calls follow one another in one test, so the
        // check for 20 entries also shows that the table is replaced and not added to.
        dcMakeDefaultHighScores();
        const dcConfig& config = dcGetConfig();
        ExpectDefaultHighScores(config);
        EXPECT_EQ(Str(config.highScores[0].playerName), c.name);
        EXPECT_EQ(Str(config.highScores[0].carName), "") << "no car type";
        // With the limit of 180 the first ratio is 600 / 180 = 3 in whole units. Without a limit,
        // or with one of zero, the ratio is 0.
        EXPECT_EQ(config.highScores[0].ratio, c.ratios ? 3.0f : 0.0f);
    }
}

TEST_F(DefaultScores, CarTypesAreLoadedFirst)
{
    // With a single car type there is just one name to choose, so each entry must carry it however
    // the choice is made.
    fixtures::TxcCar car;
    car.name = "Alpha Cab";
    ASSERT_TRUE(dir.Write("Vehicles\\ALPHA.TXC", fixtures::MakeTxc(car)));
    // Shows that no car types are loaded yet, so the names found below mean that
    // dcMakeDefaultHighScores() loaded them itself.
    ASSERT_TRUE(dcPlayerCarTypes().empty());
    dcMakeDefaultHighScores();
    for (const dcHighScoreEntry& e : dcGetConfig().highScores)
        EXPECT_EQ(Str(e.carName), "Alpha Cab");
}

} // namespace
