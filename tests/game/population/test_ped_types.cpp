// The pedestrian type table: one type per folder under "Pedestrians" on
// disk or in the package, kinds from the names, clips that may be missing,
// and the name search with its fallback.
#include "engine/files/dcPackageFileSystem.h"
#include "game/population/dcPedType.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

namespace {

class PedTypes : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        dcPedTypes().clear();
    }
    void TearDown() override
    {
        dcPedTypes().clear();
        GameTest::TearDown();
    }
    const dcPedType* Named(const char* name)
    {
        for (auto& t : dcPedTypes())
            if (std::string(t->name.c_str()) == name)
                return t.get();
        return nullptr;
    }
};

TEST_F(PedTypes, KindsSpeedsAndMissingClipsFromTheFolders)
{
    const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
    struct Case {
        const char* name;
        uint32_t kind;
    } cases[] = {
        {"HOOKERX", dcPedType::kStanding}, {"COPPER", dcPedType::kPolice},     {"SP_ANNA", dcPedType::kSpecial},
        {"SPECIALX", dcPedType::kSpecial}, {"TERRORIST1", dcPedType::kArmed}, {"BOB", dcPedType::kOrdinary},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(dir.Write(std::string("Pedestrians\\") + c.name + "\\Walk.DCA", walk));
    // A plain file there is no type; a folder without Walk.DCA still is one.
    ASSERT_TRUE(dir.Write("Pedestrians\\README.TXT", "x"));
    ASSERT_TRUE(dir.Write("Pedestrians\\NOWALK\\Idle.DCA", fixtures::WriteDca(fixtures::MakeIdleClip())));
    ASSERT_TRUE(dir.Write("Pedestrians\\NOWALK\\Hit2.WAV", "x"));
    ASSERT_TRUE(dir.Write("Pedestrians\\NOWALK\\Hit1.WAV", "x"));

    dcLoadPedTypes();
    ASSERT_EQ(dcPedTypes().size(), 7u);
    for (const Case& c : cases) {
        const dcPedType* t = Named(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->kind, c.kind) << c.name;
        EXPECT_TRUE(t->GetClip(dcPedType::kWalk)) << c.name;
        EXPECT_FLOAT_EQ(t->walkSpeed, 20.0f);
        EXPECT_FLOAT_EQ(t->runSpeed, 60.0f);
        EXPECT_FLOAT_EQ(t->shootWalkSpeed, 20.0f);
    }
    const dcPedType* nowalk = Named("NOWALK");
    ASSERT_TRUE(nowalk);
    EXPECT_EQ(nowalk->GetClip(dcPedType::kWalk), nullptr);
    EXPECT_TRUE(nowalk->GetClip(dcPedType::kIdle));
    ASSERT_EQ(nowalk->sounds[dcPedType::kHit].size(), 2u);
    EXPECT_STREQ(nowalk->sounds[dcPedType::kHit][0].c_str(), "Pedestrians\\NOWALK\\Hit1.WAV");
    EXPECT_EQ(dcPedType::KindOf(gametest::S("hookerx")), uint32_t(dcPedType::kStanding)) << "case does not matter";
}

// A load screen reads the types one a call: the table stays empty until the
// last is read, then holds what the whole read makes, in folder order; a
// table emptied meanwhile starts over from a new listing.
TEST_F(PedTypes, ReadATypeACallTheTableFillsOnceAllAreRead)
{
    const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
    for (const char* name : {"ALF", "BOB", "CY"})
        ASSERT_TRUE(dir.Write(std::string("Pedestrians\\") + name + "\\Walk.DCA", walk));
    dcFreePedTypes();
    EXPECT_FALSE(dcLoadNextPedType());
    EXPECT_TRUE(dcPedTypes().empty());
    EXPECT_FALSE(dcLoadNextPedType());
    EXPECT_TRUE(dcPedTypes().empty());
    EXPECT_TRUE(dcLoadNextPedType());
    ASSERT_EQ(dcPedTypes().size(), 3u);
    EXPECT_STREQ(dcPedTypes()[0]->name.c_str(), "ALF");
    EXPECT_STREQ(dcPedTypes()[2]->name.c_str(), "CY");
    EXPECT_TRUE(dcPedTypes()[1]->GetClip(dcPedType::kWalk));
    EXPECT_TRUE(dcLoadNextPedType());
    EXPECT_EQ(dcPedTypes().size(), 3u);

    dcFreePedTypes();
    EXPECT_FALSE(dcLoadNextPedType());
    dcFreePedTypes();
    ASSERT_TRUE(dir.Write("Pedestrians\\DEE\\Walk.DCA", walk));
    dcLoadPedTypes();
    ASSERT_EQ(dcPedTypes().size(), 4u);
    EXPECT_STREQ(dcPedTypes()[3]->name.c_str(), "DEE");
}

TEST_F(PedTypes, ThePackageListsItsTypeFoldersFromTheMemberPaths)
{
    const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Peds.DCP", {{"Pedestrians/Walker/Walk.DCA", walk},
                                                               {"Pedestrians/Walker/Run.DCA", walk},
                                                               {"Pedestrians/HOOKER_A/Walk.DCA", walk},
                                                               {"Pedestrians/Plain.DCA", walk}}));
    dcUnmountAll();
    dcMountFileSystem(new dcPackageFileSystem(gametest::S("Peds.DCP")));
    dcLoadPedTypes();
    ASSERT_EQ(dcPedTypes().size(), 2u);
    EXPECT_STREQ(dcPedTypes()[0]->name.c_str(), "HOOKER_A");
    EXPECT_STREQ(dcPedTypes()[1]->name.c_str(), "WALKER");
    EXPECT_TRUE(dcPedTypes()[1]->GetClip(dcPedType::kRun));
}

TEST_F(PedTypes, FindIgnoresCaseAndFallsBackToTheFirstWithItsLine)
{
    ASSERT_TRUE(dir.Write("Pedestrians\\ANNA\\Walk.DCA", fixtures::WriteDca(fixtures::MakeWalkClip())));
    ASSERT_TRUE(dir.Write("Pedestrians\\BOB\\Walk.DCA", fixtures::WriteDca(fixtures::MakeWalkClip())));
    dcLoadPedTypes();
    fixtures::LogCapture log(1);
    EXPECT_EQ(dcFindPedType(gametest::S("bob")), dcPedTypes()[1].get());
    EXPECT_FALSE(log.Contains("Unable to find Ped"));
    EXPECT_EQ(dcFindPedType(gametest::S("Nobody")), dcPedTypes()[0].get());
    EXPECT_TRUE(log.Contains("Unable to find Ped: Nobody"));
}

// An empty table answers none, with the same line; no first element of an
// empty list is taken.
TEST_F(PedTypes, FindOnAnEmptyTableAnswersNone)
{
    fixtures::LogCapture log(1);
    EXPECT_EQ(dcFindPedType(gametest::S("Walker")), nullptr);
    EXPECT_TRUE(log.Contains("Unable to find Ped: Walker"));
}

} // namespace

namespace {

// A folder without a body mesh gives a type of no size, not one whose box
// would cover the world.
TEST_F(PedTypes, ATypeWithoutABodyHasNoSize)
{
    ASSERT_TRUE(dir.Write("Pedestrians\\GHOST\\Walk.DCA", fixtures::WriteDca(fixtures::MakeWalkClip())));
    dcLoadPedTypes();
    ASSERT_EQ(dcPedTypes().size(), 1u);
    const dcPedType& t = *dcPedTypes()[0];
    EXPECT_FLOAT_EQ(t.bodySize.x + t.bodySize.y + t.bodySize.z, 0.0f);
    EXPECT_FLOAT_EQ(t.bodyCentre.y, 0.0f);
}

} // namespace
