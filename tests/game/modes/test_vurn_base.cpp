// The single-player base: its level keys, its commands (nothing without a
// cab during the car choice), the special passengers kept out of the crowd,
// the briefing fade, and the dashboard strip and briefing panel by their
// items and on the device.
#include "engine/core/dcScene.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarSpecial.h"
#include "game/layer/dcGameLayer.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/world/dcMusicMaker.h"
#include "tests/game/modes/DashKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

// The tests create this class from the dashboard kit, not dcVurnBaseGame itself, which is named
// here as its base.
DC_DEFINE_ENTITY(dashtest::TestVurnGame, dcVurnBaseGame)

namespace {

using dashtest::S;
using dashtest::Str;

// The list is kept by hand: two tests walk it to see the commands gone with the game. A command
// missing from it goes unchecked there.
constexpr const char* kCommands[] = {"CASH", "TIME", "BRAKE", "FAT", "GRAVITY", "JUMP", "ROCK", "ROCKET", "WEAPON"};

TEST(VurnLevelKeys, NumberTheLevelsTextsByHundreds)
{
    // The key is 9990000 + 100 x level + text, so level 3 with text 31 gives 9990000 + 300 + 31 =
    // 9990331. A level of two digits carries into the thousands: level 20 with text 40 gives
    // 9992040.
    EXPECT_EQ(dcVurnLevelKey(0, 1), 9990001);
    EXPECT_EQ(dcVurnLevelKey(3, 31), 9990331);
    EXPECT_EQ(dcVurnLevelKey(20, 40), 9992040);
    dcGetConfig().currentLevel = 7;
    EXPECT_EQ(dcVurnCurrentLevelKey(30), 9990730);
    // The config is shared by the whole program, so the level set above is put back to the
    // defaults before another test reads it.
    dcGetConfig() = dcConfig();
}

class VurnBase : public dashtest::DashTest {
protected:
    // True means that the layer knew the command, not that it changed anything: without a cab, or
    // with an argument that is refused, the result is still true.
    bool Run(const char* command, const char* argument) { return game->ExecuteCommand(S(command), S(argument)); }
    // Each call builds into a fresh list, so sizes, emptiness and back() speak of this one build
    // alone.
    std::vector<dcHudItem> Dashboard()
    {
        std::vector<dcHudItem> items;
        mode->BuildDashboard(items);
        return items;
    }
    std::vector<dcHudItem> Briefing()
    {
        std::vector<dcHudItem> items;
        mode->BuildBriefing(items);
        return items;
    }
    // Gives the first text item with exactly these bytes, or null. The pointer leads into the
    // caller's vector, so it must be fetched again after that vector is assigned a new build, and
    // a temporary list must not be passed when the item is read later.
    static const dcHudItem* TextItem(const std::vector<dcHudItem>& items, const std::string& text)
    {
        for (const dcHudItem& item : items)
            if (item.kind == dcHudItem::kText && Str(item.text) == text)
                return &item;
        return nullptr;
    }
};

TEST_F(VurnBase, TheCommandsLiveAsLongAsTheGame)
{
    for (const char* name : kCommands)
        EXPECT_TRUE(game->HasCommand(S(name))) << name;
    // The layer lets go of the game before the game is deleted, so it is not left naming a dead
    // object.
    game->SetGame(nullptr);
    mode.reset();
    for (const char* name : kCommands)
        EXPECT_FALSE(game->HasCommand(S(name))) << name;
}

TEST_F(VurnBase, WithoutACabTheCommandsAndTheDashboardDoNothing)
{
    // The car choice: the local player has no car yet.
    mode->timeLeft = 100.0f;
    // Fully faded in, so the fade cannot be the reason why the lists below stay empty.
    mode->briefingFade = 1.0f;
    EXPECT_TRUE(Run("TIME", "1.5"));
    EXPECT_TRUE(Run("CASH", "-100"));
    EXPECT_FLOAT_EQ(mode->timeLeft, 100.0f);
    EXPECT_TRUE(Dashboard().empty());
    // Any car that is no cab counts as none.
    dcCar_S* plain = new dcCar_S(type.get());
    ASSERT_TRUE(plain->SpawnAt(0, {0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}));
    mode->localPlayer->SetCarId(plain->GetInstanceId());
    EXPECT_TRUE(Run("CASH", "50"));
    // The car does have a cash field, so the zero shows that the command checks the kind of car
    // and not merely that the player has one.
    EXPECT_EQ(plain->Cash(), 0);
    EXPECT_TRUE(Dashboard().empty());
    // The car was made with plain new and no smart pointer holds it, so it is removed through the
    // scene by its id. The flush carries the deletion out before the test ends.
    Scene()->DestroyById(plain->GetInstanceId());
    Scene()->FlushDeletions();
}

TEST_F(VurnBase, TimeAndCashChangeTheLevelAndTheCab)
{
    SeatCab();
    mode->timeLeft = 10.0f;
    cab->cash = 300;
    const struct {
        const char* command;
        const char* argument;
        float time;
        // The rows build on each other and cannot be reordered. TIME counts in minutes: 10 + 1.5 x
        // 60 = 100 seconds, then 100 - 60 = 40, with the leading blank accepted. CASH adds: 300 -
        // 100 = 200, the next sum is held at INT32_MAX, and adding -2147483648 to that gives -1.
        int32_t cash;
    } steps[] = {
        {"TIME", "1.5", 100.0f, 300},
        {"CASH", "-100", 100.0f, 200},
        {"TIME", " -1", 40.0f, 200},
        {"CASH", "2147483647", 40.0f, INT32_MAX}, // held, not wrapped round
        {"CASH", "-2147483648", 40.0f, -1},
        {"TIME", "inf", 40.0f, -1}, // no clock is left without a number
        {"TIME", "nan", 40.0f, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.command) + s.argument);
        EXPECT_TRUE(Run(s.command, s.argument));
        EXPECT_FLOAT_EQ(mode->timeLeft, s.time);
        EXPECT_EQ(cab->cash, s.cash);
    }
    // The specials' commands are known; each replaces the one before.
    for (const char* name : {"BRAKE", "FAT", "GRAVITY", "JUMP", "ROCK", "ROCKET"})
        EXPECT_TRUE(Run(name, ""));
    // ROCKET ran last, so its special is the one that must be left of the six.
    ASSERT_NE(cab->special, nullptr);
    EXPECT_EQ(cab->special->GetClassId(), dcHashName("dcVurnRocket"));
    cab->SetSpecial(nullptr);
}

TEST_F(VurnBase, WeaponGivesTheCabTheWeaponOfATypeCode)
{
    // Installing the car weapons changes these shared service tables, so copies are taken first
    // and put back at the end.
    const dcCarServices savedCar = dcGetCarServices();
    const dcCarGiveServices savedGive = dcGetCarGiveServices();
    dcInstallCarWeapons();
    // Without a cab nothing happens.
    EXPECT_TRUE(Run("WEAPON", "4"));
    SeatCab();
    const struct {
        const char* argument;
        // Text that is no number expects -1 like a number out of range, so "abc" and an empty
        // argument must not pass for type 0.
        int32_t type; // of the cab's weapon after it, -1 for none
        const char* line; // a log line it writes, or empty
    } cases[] = {
        {"0", 0, ""},
        {"1", 1, ""},
        {"2", 2, ""},
        {"6", -1, "WEAPON: 6 is no weapon type (0 to 5)"},
        {"-1", -1, "WEAPON: -1 is no weapon type (0 to 5)"},
        {"abc", -1, "WEAPON: abc is no weapon type (0 to 5)"},
        {"", -1, "WEAPON:  is no weapon type (0 to 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Each row starts without a weapon, so a weapon found afterwards was given by this row's
        // command.
        cab->SetWeapon(nullptr);
        // A new capture for each row, so a line logged by an earlier row cannot satisfy this one.
        fixtures::LogCapture log;
        EXPECT_TRUE(Run("WEAPON", c.argument));
        if (c.type < 0) {
            EXPECT_EQ(cab->weapon, nullptr);
        } else {
            ASSERT_NE(cab->weapon, nullptr);
            EXPECT_EQ(dcGetCarGiveServices().weaponType(cab->weapon), c.type);
        }
        if (*c.line) {
            EXPECT_TRUE(log.Contains(c.line));
        }
    }
    // The order matters: the cab drops its weapon while the weapon services are still installed,
    // then they are shut down, and only then do the saved tables return.
    cab->SetWeapon(nullptr);
    dcShutdownCarWeapons();
    dcGetCarServices() = savedCar;
    dcGetCarGiveServices() = savedGive;
}

TEST_F(VurnBase, TypesNamedSpAreKeptOutOfTheCrowd)
{
    // The fixture's game and the types already loaded go first. The folders are written next and a
    // new game is made after them, so that the list read below holds the new types and has been
    // through that game's start.
    mode.reset();
    dcFreePedTypes();
    // Folders beside the demo's own types.
    for (const char* name : {"SPJOHN", "Sparrow", "SP_AGENT", "SPECIALGUEST", "WALKSP", "COPPER", "ASP"})
        ASSERT_TRUE(dir.Write(std::string("Pedestrians\\") + name + "\\Notes.txt", "type"));
    mode = std::make_unique<dashtest::TestVurnGame>();
    int32_t seen = 0;
    for (auto& type : dcPedTypes()) {
        const std::string name = Str(type->name);
        // The rule is worked out here on its own: the first two letters, in either case. "Sparrow"
        // therefore counts although it is just a word, while "WALKSP" and "ASP" do not, having the
        // letters at the end. The size is tested first so that a short name is not read past its
        // letters.
        const bool sp = name.size() >= 2 && std::toupper(name[0]) == 'S' && std::toupper(name[1]) == 'P';
        seen += sp ? 1 : 0;
        // A type without the prefix must keep what its name alone gives it, so one that KindOf
        // does not class as ordinary is not expected to become so.
        EXPECT_EQ((type->kind & dcPedType::kOrdinary) != 0, !sp && dcPedType::KindOf(type->name) == dcPedType::kOrdinary)
            << name;
        // Only the ordinary flag goes.
        EXPECT_EQ(type->kind | dcPedType::kOrdinary, dcPedType::KindOf(type->name) | dcPedType::kOrdinary) << name;
    }
    // The four folders and the demo's SP_ANNA.
    EXPECT_EQ(seen, 5);
    // The types read from this test's folders are dropped, so that they do not carry over into
    // another test.
    dcFreePedTypes();
}

TEST_F(VurnBase, AGameResetEndsTheGameWithItsCommands)
{
    // In the scene as the load screen puts it, and held by nobody else.
    ASSERT_TRUE(Scene()->Add(mode.get()));
    const int32_t id = mode->GetInstanceId();
    // The reset destroys the game through the scene, so the unique_ptr must give it up first or it
    // would be deleted twice. The id is read before that, while the object lives; afterwards the
    // pointer serves only for comparing.
    dcVurnBaseGame* running = mode.release();
    ASSERT_EQ(game->GetGame(), running);
    ResetGame();
    EXPECT_EQ(Scene()->Find(id), nullptr);
    EXPECT_EQ(game->GetGame(), nullptr) << "the layer no longer names it";
    EXPECT_EQ(game->GetCamera(), nullptr) << "its camera went with it";
    for (const char* name : kCommands)
        EXPECT_FALSE(game->HasCommand(S(name))) << name;
}

TEST_F(VurnBase, TabFadesTheBriefingInAndOut)
{
    float dt = 0.25f;
    const struct {
        bool tab;
        int32_t steps;
        float fade;
    } table[] = {{true, 1, 0.25f}, {true, 3, 1.0f}, {true, 2, 1.0f}, {false, 2, 0.5f}, {false, 5, 0.0f}};
    for (const auto& t : table) {
        if (t.tab)
            keys.down.insert(15);
        else
            keys.down.erase(15);
        for (int32_t i = 0; i < t.steps; ++i) {
            // Input goes before the update in every step, so the update already works with the key
            // state of the same step.
            mode->HandleMessage(dcMsgUserInput, &dt, sizeof(dt), 0);
            mode->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
        EXPECT_EQ(mode->briefingShown, t.tab ? 1 : 0);
        EXPECT_FLOAT_EQ(mode->briefingFade, t.fade);
    }
}

TEST_F(VurnBase, OnLoadedBringsTheMusicAndHidesTheBriefing)
{
    mode->briefingShown = 1;
    mode->briefingFade = 0.5f;
    auto music = [&] {
        dcEntity* found = nullptr;
        for (const auto& [id, entity] : Scene()->Entities())
            if (dynamic_cast<dcMusicMaker*>(entity))
                found = entity;
        return found;
    };
    // No music maker is there beforehand, so the one found afterwards comes from OnLoaded.
    EXPECT_EQ(music(), nullptr);
    mode->OnLoaded();
    dcEntity* maker = music();
    EXPECT_NE(maker, nullptr);
    EXPECT_EQ(mode->briefingShown, 0);
    EXPECT_EQ(mode->briefingFade, 0.0f);
    // The check above does not stop the test, so a missing maker has to be stepped over here.
    if (maker)
        maker->Destroy();
    Scene()->FlushDeletions();
}

TEST_F(VurnBase, TheStripShowsTimeCashStreetAndTheRide)
{
    SeatCab();
    mode->timeLeft = 95.5f;
    mode->cashTarget = 250;
    cab->cash = 249;
    cab->streetName = S("Main Street");
    std::vector<dcHudItem> items = Dashboard();
    // 95.5 seconds are 1 minute and 35.5 seconds; the clock drops the fraction.
    const dcHudItem* time = TextItem(items, "1:35");
    ASSERT_TRUE(time);
    EXPECT_FLOAT_EQ(time->at.x, kW - 85.0f);
    EXPECT_FLOAT_EQ(time->at.y, 8.0f);
    EXPECT_EQ(time->font, game->Fonts().Arial(30));
    const dcHudItem* cash = TextItem(items, "\x80 249");
    ASSERT_TRUE(cash);
    EXPECT_FLOAT_EQ(cash->at.x, 8.0f);
    EXPECT_FLOAT_EQ(cash->at.y, 3.0f);
    EXPECT_EQ(cash->font, game->Fonts().Arial(12));
    EXPECT_FLOAT_EQ(cash->colour.r, 1.0f) << "below the target: white";
    const dcHudItem* street = TextItem(items, "Main Street");
    ASSERT_TRUE(street);
    EXPECT_FLOAT_EQ(street->at.x, 240.0f);

    // Exactly at the target the cash turns green.
    cab->cash = 250;
    items = Dashboard();
    cash = TextItem(items, "\x80 250");
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->colour.r, 0.0f);
    EXPECT_EQ(cash->colour.g, 1.0f);

    // Without the driver's left panel only time and cash stay.
    driver->leftPanelShown = 0;
    items = Dashboard();
    // The count also shows that the panels' own pictures are gone, not just the street's text.
    EXPECT_EQ(items.size(), 2u);
    EXPECT_FALSE(TextItem(items, "Main Street"));

    // The canal's fade covers everything last.
    cab->canalFade = 0.5f;
    items = Dashboard();
    ASSERT_EQ(items.back().kind, dcHudItem::kRect);
    EXPECT_FLOAT_EQ(items.back().rect.maxX, float(kW));
    EXPECT_FLOAT_EQ(items.back().rect.maxY, float(kH));
    // The rectangle's alpha is the fade value itself, and it spans the whole screen.
    EXPECT_FLOAT_EQ(items.back().colour.a, 0.5f);
    cab->canalFade = 0.0f;

}

TEST_F(VurnBase, TheRideShowsFareDestinationAndTipMeter)
{
    SeatCab();
    dcVurnDropPoint harbour;
    harbour.SetName(S("Harbour"));
    dcPedType* walker = dcFindPedType(S("WALKER"));
    ASSERT_TRUE(walker);
    auto ped = std::make_unique<dcVurnPed>(walker);
    // The fare of 212.9 appears as 212: the fraction is cut off, not rounded. The drop point is
    // declared before the passenger and so outlives it.
    ped->AssignFare({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, &harbour, 100.0f, 212.9f);
    cab->passenger = ped.get();
    std::vector<dcHudItem> items = Dashboard();
    const dcHudItem* fare = TextItem(items, "\x80 212");
    ASSERT_TRUE(fare);
    EXPECT_FLOAT_EQ(fare->at.x, 8.0f);
    EXPECT_FLOAT_EQ(fare->at.y, 52.0f);
    const dcHudItem* destination = TextItem(items, "Harbour");
    ASSERT_TRUE(destination);
    EXPECT_FLOAT_EQ(destination->at.x, 240.0f);
    EXPECT_FLOAT_EQ(destination->at.y, 52.0f);

    // The tip meter's rows from h (1 - mood) down, 1:1, so it fills upward;
    // a mood outside 0..1 is held to the meter.
    Texture* meter = mode->GetTipMeter();
    ASSERT_TRUE(meter);
    const float mh = meter->ImageHeight();
    const struct {
        float mood;
        // For a meter 40 pixels high, a mood of 0.25 gives top = 30: rows 30 to 40 of the picture
        // are drawn, starting at y = 5 + 30 = 35. The lower edge stays in place while the mood
        // moves the upper one.
        float top; // of the meter's rows; mh: nothing drawn
    } moods[] = {{0.25f, mh * 0.75f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.0f, mh}, {-0.5f, mh}};
    for (const auto& m : moods) {
        SCOPED_TRACE(m.mood);
        ped->mood = m.mood;
        items = Dashboard();
        const dcHudItem* bar = nullptr;
        for (const dcHudItem& item : items)
            if (item.texture == meter)
                bar = &item;
        // At a mood of 0 or below no item may be made at all, rather than one of zero height.
        if (m.top >= mh) {
            EXPECT_EQ(bar, nullptr);
            continue;
        }
        ASSERT_TRUE(bar);
        EXPECT_FLOAT_EQ(bar->source.minY, m.top);
        EXPECT_FLOAT_EQ(bar->source.maxY, mh);
        EXPECT_FLOAT_EQ(bar->at.x, 160.0f);
        EXPECT_FLOAT_EQ(bar->at.y, 5.0f + m.top);
    }

    // Without the driver's left panel the ride is not shown.
    driver->leftPanelShown = 0;
    items = Dashboard();
    EXPECT_FALSE(TextItem(items, "Harbour"));
    EXPECT_FALSE(TextItem(items, "\x80 212"));

    // The cab only points to the passenger, which this test owns, so the pointer is cleared before
    // the passenger is deleted. The fare is released while the drop point it names still exists.
    cab->passenger = nullptr;
    ped->ReleaseFare();
}

// Every text of the strip ends inside the panel it stands on: the street
// and destination names (a long one cut with "...") inside the left panel,
// the clock inside the right panel and the screen, also from 10:00 on.
TEST_F(VurnBase, TheStripsTextsEndInsideTheirPanels)
{
    SeatCab();
    Texture* left = driver->GetTexture(dcVurnDriver::kLeftPanel);
    Texture* right = driver->GetTexture(dcVurnDriver::kRightPanel);
    ASSERT_TRUE(left && right);
    const dcFont* small = game->Fonts().Arial(12);
    const dcFont* large = game->Fonts().Arial(30);
    dcVurnDropPoint point;
    auto ped = std::make_unique<dcVurnPed>(dcFindPedType(S("WALKER")));
    ped->AssignFare({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, &point, 100.0f, 50.0f);
    cab->passenger = ped.get();
    // The table below keeps pointers into this string, so it must live as long as the loop over
    // the names.
    const std::string longName =
        "The Old Harbour Quay Between The Fish Market And The Northern Canal Bridge";
    const struct {
        const char* street;
        const char* destination;
        bool cut;
    } names[] = {{"Harbour Lane", "Central Station", false}, {longName.c_str(), longName.c_str(), true}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.street);
        cab->streetName = S(n.street);
        point.SetName(S(n.destination));
        const std::vector<dcHudItem> items = Dashboard();
        // The texts are looked up by their place, 3 for the street and 52 for the destination,
        // because the wording of a shortened name is not known beforehand.
        for (const float y : {3.0f, 52.0f}) {
            const dcHudItem* text = nullptr;
            for (const dcHudItem& item : items)
                if (item.kind == dcHudItem::kText && item.at.x == 240.0f && item.at.y == y)
                    text = &item;
            ASSERT_TRUE(text) << y;
            EXPECT_LE(240.0f + small->GetTextWidth(text->text), left->ImageWidth()) << Str(text->text);
            const std::string shown = Str(text->text);
            // Both directions are checked: a long name must end in dots and a short one must not.
            // The length test comes first, since size() - 3 would wrap round for a shorter text.
            EXPECT_EQ(shown.size() >= 3 && shown.substr(shown.size() - 3) == "...", n.cut) << shown;
            if (!n.cut) {
                EXPECT_EQ(shown, y == 3.0f ? n.street : n.destination);
            }
        }
    }
    // The clocks are 1:35, 9:59, 12:34 and 99:59. With a second minute digit the text is wider, so
    // it may start further left than kW - 85 but must keep 5 pixels free at the right.
    for (const float seconds : {95.5f, 599.0f, 754.0f, 5999.0f}) {
        SCOPED_TRACE(seconds);
        mode->timeLeft = seconds;
        const std::string clock = Str(dcFormatMinutes(seconds));
        const std::vector<dcHudItem> items = Dashboard();
        const dcHudItem* time = TextItem(items, clock);
        ASSERT_TRUE(time);
        EXPECT_LE(time->at.x + large->GetTextWidth(time->text), kW - 5.0f);
        EXPECT_GE(time->at.x, kW - right->ImageWidth());
        EXPECT_LE(time->at.x, kW - 85.0f) << "never right of its place";
    }
    cab->passenger = nullptr;
    ped->ReleaseFare();
}

// On the device: the clock's last digit is whole inside the screen (what a
// 12:34 and a 12:35 differ in), and the street name's pixels end inside the
// left panel.
TEST_F(VurnBase, TheClocksLastDigitAndTheStreetsPixelsStayInside)
{
    SeatCab();
    // Draws two frames that differ in one value and returns the box around the pixels that
    // changed. The box starts inside out, so with no change maxX stays -1, which the assertions on
    // it catch. Its edges are pixel positions that belong to the change, so a box from 10 to 18
    // covers nine columns.
    auto footprint = [&](const std::function<void()>& before, const std::function<void()>& after) {
        before();
        const std::vector<uint32_t> a = Frame(nullptr, 31);
        after();
        const std::vector<uint32_t> b = Frame(nullptr, 31);
        dcRect box = {1e9f, 1e9f, -1.0f, -1.0f};
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (At(a, x, y) != At(b, x, y))
                    box = {std::min(box.minX, float(x)), std::min(box.minY, float(y)), std::max(box.maxX, float(x)),
                           std::max(box.maxY, float(y))};
        return box;
    };
    // 754 and 755 seconds read 12:34 and 12:35, so only the last digit should differ between the
    // frames.
    const dcRect digit = footprint([&] { mode->timeLeft = 754.0f; }, [&] { mode->timeLeft = 755.0f; });
    ASSERT_GE(digit.maxX, 0.0f) << "the last digit changed";
    EXPECT_LE(digit.maxX, kW - 4.0f) << "the 4 and the 5 end before the screen's edge";
    EXPECT_GE(digit.maxX - digit.minX, 8.0f) << "a whole digit";

    const float panel = driver->GetTexture(dcVurnDriver::kLeftPanel)->ImageWidth();
    // The first frame has no street name, so the difference is the name itself and not the panel
    // beneath it.
    const dcRect street = footprint([&] { cab->streetName = dcString::MakeEmpty(); },
                                    [&] { cab->streetName = S("Harbour Lane by the Old Canal Bridge and the Fish Market"); });
    ASSERT_GE(street.maxX, 0.0f);
    EXPECT_GE(street.minX, 240.0f);
    EXPECT_LT(street.maxX, panel);
    EXPECT_LT(street.maxY, 30.0f);
}

// The cash is drawn from byte 0x80, which the fonts take as the euro sign
// of code page 1252: a glyph of its own, drawn in the cash's colour.
TEST_F(VurnBase, TheEuroSignIsDrawnInTheCashColour)
{
    const dcFont* font = game->Fonts().Arial(12);
    ASSERT_TRUE(font);
    const dcGlyphRect euro = font->Glyph(0x80);
    EXPECT_GT(euro.right - euro.left, 0.0f) << "0x80 has the euro glyph";
    const dcGlyphRect unmapped = font->Glyph(0x81);
    // 0x81 has no character of its own here. A different place in the font's texture shows that
    // the euro is not drawn with the same substitute.
    EXPECT_NE(euro.left, unmapped.left);

    SeatCab();
    mode->cashTarget = 100;
    const float euroWidth = font->GetTextWidth(S("\x80"));
    const struct {
        int32_t cash;
        bool green;
    } cases[] = {{100, true}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cash);
        cab->cash = c.cash;
        const std::vector<uint32_t> shot = Frame(nullptr, 31);
        // Only the euro sign's own columns: lit, and green exactly when the
        // target is met.
        int32_t lit = 0;
        int32_t green = 0;
        // The cash text starts at (8, 3), so these columns hold its first character only and the
        // digits after it cannot add to the counts.
        for (int32_t y = 3; y < 20; ++y)
            for (int32_t x = 8; x < 8 + static_cast<int32_t>(euroWidth); ++x) {
                const uint32_t p = At(shot, x, y);
                // Both white and pure green are bright in the green channel, so this finds lit
                // pixels of either colour; the low red then tells green from white.
                if (Green(p) > 150) {
                    ++lit;
                    green += Red(p) < 60 ? 1 : 0;
                }
            }
        // Without some lit pixels, the comparison of green with lit would hold at zero against
        // zero.
        EXPECT_GT(lit, 4);
        if (c.green)
            EXPECT_EQ(green, lit);
        else
            EXPECT_EQ(green, 0);
    }
}

TEST_F(VurnBase, TheBriefingPanelComesFromTheLevelsTexts)
{
    UseBriefingTexts();
    SeatCab();
    dcGetConfig().currentLevel = 2;
    EXPECT_TRUE(Briefing().empty()) << "faded out";
    mode->briefingFade = 1.0f;
    std::vector<dcHudItem> items = Briefing();
    ASSERT_EQ(items.size(), 3u);
    // X = 320 - 300, Y = 480 / 3 - 30 x (2 / 2).
    EXPECT_EQ(items[0].kind, dcHudItem::kRect);
    // From X = 20 and Y = 160 - 30 = 130, the panel starts 15 to the left and 5 below, at (5,
    // 135). Its height is 30 + 15 for each line, so two lines end at 135 + 60 = 195.
    EXPECT_FLOAT_EQ(items[0].rect.minX, 5.0f);
    EXPECT_FLOAT_EQ(items[0].rect.minY, 135.0f);
    EXPECT_FLOAT_EQ(items[0].rect.maxX, 620.0f);
    EXPECT_FLOAT_EQ(items[0].rect.maxY, 195.0f);
    EXPECT_FLOAT_EQ(items[0].colour.a, 0.7f);
    EXPECT_EQ(Str(items[1].text), "Take your fares across the city");
    EXPECT_EQ(Str(items[2].text), "and earn 500");
    const float first = game->Fonts().Arial(12)->GetTextWidth(items[1].text);
    // The first line's width sets the left edge for the whole text; the second line starts at the
    // same x instead of being centred by its own width.
    EXPECT_FLOAT_EQ(items[1].at.x, 320.0f - first * 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(items[2].at.x, items[1].at.x);
    EXPECT_FLOAT_EQ(items[1].at.y, 150.0f);
    EXPECT_FLOAT_EQ(items[2].at.y, 165.0f);
    // The dashboard strip ends with it.
    EXPECT_EQ(Str(Dashboard().back().text), "and earn 500");

    // A quarter faded in: the square root of the fade.
    mode->briefingFade = 0.25f;
    items = Briefing();
    // The root of 0.25 is 0.5. The texts take it as it is, the panel takes 0.7 x 0.5 = 0.35.
    EXPECT_FLOAT_EQ(items[0].colour.a, 0.35f);
    EXPECT_FLOAT_EQ(items[1].colour.a, 0.5f);

    // No lines, no panel; a count beyond reason is held to what fits.
    mode->briefingFade = 1.0f;
    dcGetConfig().currentLevel = 3;
    EXPECT_TRUE(Briefing().empty());
    dcGetConfig().currentLevel = 4;
    // The one extra item is the panel's rectangle, ahead of the lines.
    EXPECT_EQ(Briefing().size(), 1u + dcVurnBaseGame::kMaxBriefingLines);
}

// A line wider than the panel is wrapped at its blanks: the panel grows by
// the lines it takes, and every text ends inside it, on the device too.
TEST_F(VurnBase, ALongBriefingLineIsWrappedInsideThePanel)
{
    UseBriefingTexts();
    dcGetConfig().currentLevel = 5;
    mode->briefingFade = 1.0f;
    // No cab is seated in this test: the briefing can be built without one, although the dashboard
    // that ends with it stays empty then.
    const std::vector<dcHudItem> items = Briefing();
    ASSERT_GT(items.size(), 3u) << "the long line takes more than one";
    const dcRect panel = items[0].rect;
    // The first item is the rectangle, so the lines number size() - 1; four items give a height of
    // 30 + 3 x 15 = 75.
    EXPECT_FLOAT_EQ(panel.maxY - panel.minY, 30.0f + 15.0f * static_cast<float>(items.size() - 1));
    EXPECT_EQ(Str(items[1].text), "Drive Anna to the station");
    const dcFont* small = game->Fonts().Arial(12);
    std::string joined;
    // Item 1 is the short first line and is only checked for its place. From item 2 on the pieces
    // are joined with one blank between them, which must give back text 32 of level 5, key
    // 9990532, as a break takes up the blank it falls on.
    for (size_t i = 1; i < items.size(); ++i) {
        SCOPED_TRACE(Str(items[i].text));
        EXPECT_GE(items[i].at.x, panel.minX + 15.0f);
        EXPECT_LE(items[i].at.x + small->GetTextWidth(items[i].text), panel.maxX - 15.0f);
        EXPECT_LE(items[i].at.y + 15.0f, panel.maxY);
        if (i > 2)
            joined.push_back(' ');
        if (i > 1)
            joined.append(Str(items[i].text));
    }
    EXPECT_EQ(joined, Str(*dcGetEngine()->GetText(dcVurnLevelKey(5, 32)))) << "no word lost";

    // Over black: every lit pixel lies inside the panel.
    BeginFrame();
    dcRenderParams render{&mode->GetCamera(), 31, dcPassBit(31)};
    mode->DrawBriefing(&render);
    const std::vector<uint32_t> shot = EndFrame();
    int32_t inside = 0;
    int32_t outside = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (Red(At(shot, x, y)) > 100)
                (x >= panel.minX && x < panel.maxX && y >= panel.minY && y < panel.maxY ? inside : outside)++;
    // Enough lit pixels must be inside, or a briefing that drew nothing would pass the check for
    // none outside.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(VurnBase, TheBriefingPanelsPixels)
{
    UseBriefingTexts();
    dcGetConfig().currentLevel = 2;
    mode->briefingFade = 1.0f;
    auto frame = [&] {
        BeginFrame();
        dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
        // White goes under the panel so that its darkening can be measured: black at 0.7 leaves
        // 0.3 x 255 = 76.5, close to the 77 expected below.
        sprites->DrawRect({0.0f, 0.0f, float(kW), float(kH)}, {1.0f, 1.0f, 1.0f, 1.0f}, dcSpriteBatch::SolidShader());
        dcRenderParams render{&mode->GetCamera(), 31, dcPassBit(31)};
        mode->DrawBriefing(&render);
        return EndFrame();
    };
    std::vector<uint32_t> shot = frame();
    // Black at 0.7 over white, inside the panel only.
    EXPECT_NEAR(Red(At(shot, 7, 137)), 77, 4);
    EXPECT_EQ(Red(At(shot, 3, 137)), 255);
    EXPECT_EQ(Red(At(shot, 7, 197)), 255);
    // The lines are white on the panel: bright pixels in their rows.
    auto bright = [&](int32_t y0, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 20; x < 600; ++x)
                n += Red(At(shot, x, y)) > 200 ? 1 : 0;
        return n;
    };
    EXPECT_GT(bright(150, 163), 20);
    EXPECT_GT(bright(165, 178), 20);
    // These rows are the margin under the second line, still on the panel, so no third line may
    // show there.
    EXPECT_EQ(bright(180, 194), 0);
    // Another pass draws nothing.
    BeginFrame();
    dcRenderParams other{&mode->GetCamera(), 30, dcPassBit(30)};
    mode->DrawBriefing(&other);
    EndFrame();
    // Draw calls are counted instead of pixels, because the panel's black would leave no trace on
    // a black frame.
    EXPECT_EQ(drawCalls, 0);
}

} // namespace
