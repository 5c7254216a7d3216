// The car column of the score table on loopback: every machine's table
// names each player's car as the lobby names the car type the player chose
// (the type's own name, which the lobby's car panel and player list show),
// and no two of the demo data's cars share a name, in each kind of game.
#include "game/modes/dcMPScoreRow.h"
#include "tests/game/modes/MPKit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The tables the machines show, in the order they show them.
std::vector<std::vector<dcMPScoreRow>>* g_tables = nullptr;

class Tables {
public:
    Tables()
    {
        g_tables = &tables;
        dcSetMPScoreShow([](const std::vector<dcMPScoreRow>& rows) { g_tables->push_back(rows); });
    }
    ~Tables()
    {
        dcSetMPScoreShow(nullptr);
        g_tables = nullptr;
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    std::vector<std::vector<dcMPScoreRow>> tables;
};

class MPCarNames : public mptest::MPTest, public testing::WithParamInterface<int32_t> {};

TEST_P(MPCarNames, EveryMachinesTableNamesEachCarAsTheLobbyNamedTheChosenType)
{
    const auto& types = dcPlayerCarTypes();
    ASSERT_GE(types.size(), 2u);
    std::set<std::string> names;
    for (const auto& type : types) {
        EXPECT_FALSE(type->name.IsEmpty()) << type->fileName.c_str();
        names.insert(type->name.c_str());
    }
    EXPECT_EQ(names.size(), types.size()) << "each demo car has a name of its own";

    Tables shown;
    ASSERT_NO_FATAL_FAILURE(Host(GetParam(), 2));
    // The host and the clients chose the types in turn.
    ASSERT_EQ(screen->rows.size(), 3u);
    std::vector<std::string> chosen;
    for (size_t i = 0; i < screen->rows.size(); ++i) {
        const auto& type = types[(i + 1) % types.size()];
        screen->rows[i].carType = type->id;
        chosen.push_back(type->name.c_str());
    }
    ASSERT_TRUE(Start());
    HostGame()->timeLeft = 0.2f;
    ASSERT_TRUE(FramesUntil([&] { return shown.tables.size() == 3; }, 10.0f, 50));
    for (size_t m = 0; m < shown.tables.size(); ++m) {
        SCOPED_TRACE(m);
        ASSERT_EQ(shown.tables[m].size(), 3u);
        for (const dcMPScoreRow& row : shown.tables[m]) {
            const std::string player = row.name.c_str();
            size_t i = 0;
            while (i < screen->rows.size() && player != screen->rows[i].name.c_str())
                ++i;
            ASSERT_LT(i, screen->rows.size()) << player;
            EXPECT_EQ(std::string(row.secondText.c_str()), chosen[i]) << player;
        }
    }
}

// The race, the capture and the deathmatch fill their tables each their own
// way.
INSTANTIATE_TEST_SUITE_P(Games, MPCarNames, testing::Values(30, 32, 33));

} // namespace
