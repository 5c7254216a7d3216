// The configuration tests' engine: a working folder of its own holding the
// language tables (no package, no car types unless a test writes them), an
// engine started without devices, and the configuration reset around each
// test.
#pragma once

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace configtest {

using Entries = std::vector<std::pair<int32_t, std::string>>;

// The language "English": default names, three high-score names, level 0's
// time limit of 180 s.
inline Entries EnglishTexts()
{
    return {{908076, "Driver"}, {3004, "Copilot"}, {5550000, "3"},  {5550001, "Ann"},
            {5550002, "Bob"},   {5550003, "Cyd"},   {9990006, "180"}};
}

inline std::string Str(const dcString& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

class ConfigTest : public ::testing::Test {
protected:
    // Further language tables, written beside "English" before the engine
    // lists them.
    virtual std::vector<std::pair<std::string, Entries>> MoreLanguages() { return {}; }

    void SetUp() override
    {
        ASSERT_TRUE(dir.Write("Misc\\English.DCL", fixtures::MakeDcl(EnglishTexts())));
        for (const auto& [name, entries] : MoreLanguages())
            ASSERT_TRUE(dir.Write("Misc\\" + name + ".DCL", fixtures::MakeDcl(entries)));
        dcMountFileSystem(new dcDirectoryFileSystem);
        engine = dcGetEngine();
        engine->Init(1);
        engine->Start(nullptr, nullptr, nullptr, dcString::FromChars("English"));
        ResetConfig();
    }

    void TearDown() override
    {
        dcFreeCarTypes();
        ResetConfig();
        engine->Shutdown();
    }

    // Values as before any load; the Video screen's list of three modes.
    static void ResetConfig()
    {
        dcGetConfig() = dcConfig();
        for (const char* mode : {"640*480@32", "800*600@32", "1024*768@32"})
            dcGetConfig().resolutionTexts.push_back(dcString::FromChars(mode));
    }

    std::string ConfigPath() const { return dir.Path() + "/Misc/Config.MCS"; }
    std::string ConfigBytes() const { return fixtures::ReadWholeFile(ConfigPath()); }
    bool WriteConfig(const std::string& bytes) const { return dir.Write("Misc\\Config.MCS", bytes); }

    fixtures::WorkDir dir;
    dcEngine* engine = nullptr;
};

} // namespace configtest
