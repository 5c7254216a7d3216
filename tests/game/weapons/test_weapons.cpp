// The pick-up a kind letter makes. (Explosions, projectiles and weapons have
// tests of their own.)
#include "game/specials/dcBonus.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a table of letters through dcCreateBonus and checks each result's class name, its pointer
// back to the stand, and that the scene accepts it.
class WeaponTest : public gametest::GameTest {};

TEST_F(WeaponTest, ThePickUpAKindLetterMakes)
{
    dcDynamicObject stand;
    struct Case {
        char kind;
        const char* made;
    };
    // 'Z' and the null character stand for letters outside A to J: they still yield a bonus, the
    // same dcRockBonus as 'G' and 'H'.
    const Case cases[] = {
        {'A', "dcRepairBonus"}, {'B', "dcGravityBonus"}, {'C', "dcCashBonus"}, {'D', "dcBrakeBonus"},
        {'E', "dcJumpBonus"},   {'F', "dcBoostBonus"},   {'G', "dcRockBonus"}, {'H', "dcRockBonus"},
        {'I', "dcFatBonus"},    {'J', "dcRocketBonus"},  {'Z', "dcRockBonus"}, {'\0', "dcRockBonus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<dcBonus> bonus(dcCreateBonus(c.kind, &stand));
        EXPECT_STREQ(bonus->GetClassName().c_str(), c.made);
        EXPECT_EQ(bonus->GetStand(), &stand);
        EXPECT_TRUE(Scene()->Add(bonus.get()));
        // The scene was given a raw pointer, so the bonus is taken out before unique_ptr deletes
        // it at the end of this pass.
        Scene()->Remove(bonus.get());
    }
}

} // namespace
