// The whole program on the demo data, driven through the platform's input:
// the main menu answers the keys and the pointer, opens the options menu and
// comes back, and its quit item ends the program with status 0.
#include "frontend/dcGameMain.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcScreens.h"

#include "engine/core/dcWindow.h"
#include "engine/runtime/dcEngine.h"
#include "os/osInput.h"
#include "os/osWindow.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Tap(const char* key)
{
    osInjectKey(key, true);
    osInjectKey(key, false);
}

// In a window, without the movie: the main menu comes at once.
dcCommandLine MenuStart()
{
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    return cl;
}

TEST(MenuProgram, KeysAndPointerReachTheOptionsAndQuit)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    const dcCommandLine cl = MenuStart();
    std::vector<int32_t> selections;
    std::vector<MLP*> active;
    MLP* options = nullptr;
    int32_t quitAt = -1;
    int32_t last = 0;
    const int rc = dcRunGame(cl, [&](int32_t frame) {
        last = frame;
        auto* menu = static_cast<dcMainMenu*>(dcGetMainMenu());
        if (!menu)
            return false;
        options = dcGetOptionsMenu();
        selections.push_back(menu->GetSelected());
        active.push_back(dcGetEngine()->GetActiveMLP());
        switch (frame) {
        case 2: Tap("Down"); break;
        case 4: Tap("Down"); break;
        case 6: Tap("Return"); break;
        case 8: Tap("Escape"); break;
        default: break;
        }
        // Once every item has slid in, the pointer goes onto quit and clicks.
        if (frame > 10 && quitAt < 0 && menu->GetItem(5)->x > -1.0f && dcGetEngine()->GetActiveMLP() == menu) {
            const dcRect quit = menu->ItemBox(5);
            const uint32_t id = dcGetEngine()->GetWindow()->GetHandle()->Id();
            osInjectMouseMotion(3, 0, static_cast<int32_t>(quit.minX) + 3, static_cast<int32_t>(quit.minY) + 3, id);
            osInjectMouseButton(1, true);
            osInjectMouseButton(1, false);
            quitAt = frame;
        }
        return frame < 3000;
    });
    EXPECT_EQ(rc, 0);
    ASSERT_GE(quitAt, 0) << "the items slid in";
    EXPECT_LT(last, quitAt + 5) << "the click on quit ended the loop";
    ASSERT_GT(selections.size(), 10u);
    EXPECT_EQ(selections[3], 1) << "Down";
    EXPECT_EQ(selections[5], 3) << "Down passes the disabled resume item";
    EXPECT_EQ(active[7], options) << "Return on item 3 opens the options menu";
    EXPECT_EQ(active[9], active[1]) << "Escape leads back to the main menu";
    EXPECT_NE(active[1], options);
    EXPECT_EQ(dcGetMainMenu(), nullptr) << "the menus went before the engine shut down";
}

} // namespace

namespace {

// Twice from the main menu through the mission select into level 0 and
// back: the second entry of the mission select ends the first game, and the
// second load and game play on.
TEST(MenuProgram, ALevelCanBeStartedAgainAfterLeavingIt)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    const dcCommandLine cl = MenuStart();
    std::vector<std::string> seen;
    int32_t games = 0;
    int32_t wait = 0;
    const int rc = dcRunGame(cl, [&](int32_t frame) {
        MLP* active = dcGetEngine()->GetActiveMLP();
        const std::string name = active ? active->GetName().c_str() : "";
        if (name != "Loading" && (seen.empty() || seen.back() != name))
            seen.push_back(name);
        if (wait > 0) {
            --wait;
            return frame < 6000;
        }
        if (active == dcGetMainMenu()) {
            if (games == 2) {
                static_cast<dcMainMenu*>(active)->Select(5, true);
                static_cast<dcMainMenu*>(active)->Activate();
            } else {
                static_cast<dcMainMenu*>(active)->Select(0, true);
                Tap("Return");
            }
            wait = 10;
        } else if (active == dcGetMissionSelect()) {
            auto* select = static_cast<dcMissionSelectScreen*>(active);
            if (select->IntroDone() && select->GetState() == dcMissionSelectScreen::Choosing) {
                Tap("Return");
                wait = 10;
            }
        } else if (name == "Game") {
            ++games;
            // A few frames of the game, then the menu over it.
            wait = 30;
            Tap("Escape");
        }
        return frame < 6000;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(games, 2);
    const std::vector<std::string> expected = {"Main", "SP", "Game", "Main", "SP", "Game", "Main"};
    EXPECT_EQ(seen, expected);
}

} // namespace
