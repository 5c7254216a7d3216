/*
 * Tests the two halves of the layer checker: reading a table of layers, and judging a source
 * tree's includes by it. ParseTable turns text into folders and gathers its complaints in a list
 * of strings; CheckTree takes those folders and a root path and returns the faults as strings. The
 * tree tests plant a single file in a temporary folder for each case, so a fault must come from
 * that file. Two tests read the project's own table, so an edit to it can fail them.
 */
#include "tools/fixtures/TempDir.h"
#include "tools/layercheck/LayerCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// After the layer's number and the folder come the folders of the same layer it may use. So
// engine/sound may include from engine/input but not the other way round, though both are in layer
// 4.
const char* kTable = R"(# a small table
1 os
2 engine/core
4 engine/render
4 engine/input
4 engine/sound engine/input
7 game/world
7 game/script game/world
)";

std::vector<layercheck::Folder> Table()
{
    std::vector<std::string> errors;
    auto table = layercheck::ParseTable(kTable, errors);
    // EXPECT and not ASSERT: GoogleTest's fatal checks return without a value, so they do not
    // compile in a function that returns one.
    EXPECT_TRUE(errors.empty());
    return table;
}

struct Case {
    const char* file;
    const char* text;
    const char* fault; // part of the one fault expected, or null for none
};

TEST(LayerCheck, IncludesAgainstTheTable)
{
    // The headers named here are not written to disk, so a fault has to follow from the path in
    // the include alone. A name without a folder, such as Beside.h, is no fault, nor is an include
    // behind // or in angle brackets. os/sub is not in the table and is judged as part of os;
    // engine/unlisted has no listed parent, and its fault carries no line number.
    const Case cases[] = {
        {"engine/core/TestHeader.h", "#include \"engine/render/Video.h\"\n",
         "engine/core/TestHeader.h:1: includes \"engine/render/Video.h\" from engine/render (layer 4)"},
        {"engine/render/Video.cpp", "#include \"engine/core/dcString.h\"\n#include \"os/osGpu.h\"\n", nullptr},
        {"engine/render/Beside.cpp", "#include \"Beside.h\"\n", nullptr},
        {"engine/input/Keys.cpp", "  #  include \"engine/sound/Voice.h\"\n", "includes \"engine/sound/Voice.h\""},
        {"engine/sound/Voice.cpp", "#include \"engine/input/Keys.h\"\n", nullptr},
        {"game/script/Trigger.cpp", "#include \"game/world/World.h\"\n", nullptr},
        {"game/world/World.cpp", "#include \"game/script/Trigger.h\"\n", "game/world/World.cpp:1"},
        {"engine/core/Uses.cpp", "#include <vector>\n// #include \"engine/render/Video.h\"\n", nullptr},
        {"engine/core/Tool.cpp", "\n#include \"tools/fixtures/TempDir.h\"\n", "Tool.cpp:2: includes \"tools/fixtures/TempDir.h\", which is in no layer"},
        {"engine/unlisted/Thing.cpp", "int x;\n", "engine/unlisted/Thing.cpp: its folder is in no layer"},
        {"os/sub/Deep.cpp", "#include \"os/osClock.h\"\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fixtures::TempDir dir;
        ASSERT_TRUE(fixtures::WriteWholeFile(dir.File(c.file), c.text));
        auto faults = layercheck::CheckTree(dir.Path(), Table());
        // A null fault must leave the pass here, since find() below may not be given a null
        // pointer.
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults[0]);
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST(LayerCheck, TableErrors)
{
    std::vector<std::string> errors;
    auto table = layercheck::ParseTable("1 os\nx engine/core\n3\n\n# only a comment\n", errors);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].path, "os");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("line 2"), std::string::npos);
    EXPECT_NE(errors[1].find("line 3"), std::string::npos);
}

TEST(LayerCheck, ProjectTableParses)
{
    std::string text = fixtures::ReadWholeFile(DC_LAYER_TABLE);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> errors;
    auto table = layercheck::ParseTable(text, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(table.size(), 10u);
}

// Against the project's own table: a file planted in each game folder that
// includes from a folder above it (or from a same-layer folder it may not
// use) is reported; one that includes from below is not.
TEST(LayerCheck, GameFoldersRejectUpwardIncludes)
{
    std::string text = fixtures::ReadWholeFile(DC_LAYER_TABLE);
    std::vector<std::string> errors;
    const auto table = layercheck::ParseTable(text, errors);
    ASSERT_TRUE(errors.empty());
    // Some pairs are tried both ways, which pins their order: game/weapons may include from
    // game/specials, but not the reverse. If a folder moves in the table, its rows here must
    // follow.
    const struct {
        const char* file;
        const char* header;
        bool reported;
    } cases[] = {
        {"game/particles/Planted.cpp", "game/services/dcGameMode.h", true},
        {"game/particles/Planted.cpp", "game/world/dcWorld.h", true},
        {"game/particles/Planted.cpp", "engine/render/Video.h", false},
        {"game/services/Planted.cpp", "game/hud/dcHudFonts.h", true},
        {"game/services/Planted.cpp", "game/layer/dcGameLayer.h", true},
        {"game/services/Planted.cpp", "game/particles/dcParticle.h", true},
        {"game/hud/Planted.cpp", "game/world/dcWorld.h", true},
        {"game/hud/Planted.cpp", "game/services/dcFrontEndServices.h", true},
        {"game/world/Planted.cpp", "game/script/dcScript.h", true},
        {"game/world/Planted.cpp", "game/particles/dcDecal.h", false},
        {"game/world/Planted.cpp", "game/layer/dcGameLayer.h", true},
        {"game/world/Planted.cpp", "game/layer/dcPlayer.h", true},
        {"game/world/Planted.cpp", "game/services/dcGameMode.h", false},
        {"game/layer/Planted.cpp", "game/vehicles/dcCar.h", true},
        {"game/layer/Planted.cpp", "game/modes/dcGame.h", true},
        {"game/layer/Planted.cpp", "frontend/dcFrontEnd.h", true},
        {"game/layer/Planted.cpp", "game/world/dcWorld.h", false},
        {"game/layer/Planted.cpp", "game/hud/dcMiniMap.h", false},
        {"game/specials/Planted.cpp", "game/weapons/dcWeaponGive.h", true},
        {"game/specials/Planted.cpp", "game/population/dcTrafficCar.h", true},
        {"game/specials/Planted.cpp", "game/vehicles/dcCar.h", false},
        {"game/weapons/Planted.cpp", "game/specials/dcVurnSpecials.h", false},
        {"game/vehicles/Planted.cpp", "game/specials/dcBonus.h", true},
        {"game/effects/Planted.cpp", "game/particles/dcParticle.h", false},
        {"game/effects/Planted.cpp", "game/modes/dcGame.h", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.header);
        fixtures::TempDir dir;
        ASSERT_TRUE(fixtures::WriteWholeFile(dir.File(c.file), std::string("#include \"") + c.header + "\"\n"));
        const auto faults = layercheck::CheckTree(dir.Path(), table);
        if (!c.reported) {
            EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults[0]);
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        // The match ends at the header's name and leaves out the folder and layer number after it,
        // so layers can be renumbered as long as their order stays.
        EXPECT_NE(faults[0].find(std::string(c.file) + ":1: includes \"" + c.header + "\""), std::string::npos)
            << faults[0];
    }
}

} // namespace
