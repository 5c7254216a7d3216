#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(HashName, KnownIds)
{
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"dcSceneDel", 0x64A23302u}, {"dcSceneAdd", 0x08A7D1DFu}, {"dcUpdate", 0x15AB0CCBu},
        {"dcRender", 0x6D0CBB53u},   {"dcUserInput", 0x4CC82377u}, {"dcEngine", 0x157CDC6Du},
        {"", 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<uint32_t>(dcHashName(c.name)), c.id);
    }
}

TEST(HashName, SeedsAndBufferAgree)
{
    // Seed-0 hits agree with one buffer pass from 0; later seeds are taken
    // when seed 0 gives a value that is not positive.
    const char* seed0[] = {"dcSceneDel"};
    for (const char* n : seed0)
        EXPECT_EQ(dcHashBuffer(0, n, std::strlen(n)), static_cast<uint32_t>(dcHashName(n)));

    const char* laterSeed[] = {"dcSceneAdd", "dcUserInput", "dcEngine"};
    for (const char* n : laterSeed) {
        SCOPED_TRACE(n);
        int32_t seed0Value = static_cast<int32_t>(dcHashBuffer(0, n, std::strlen(n)));
        EXPECT_LT(seed0Value, 1);
        EXPECT_EQ(dcHashBuffer(2, n, std::strlen(n)), static_cast<uint32_t>(dcHashName(n)));
        EXPECT_NE(dcHashBuffer(1, n, std::strlen(n)), static_cast<uint32_t>(dcHashName(n)));
    }

    // Over many names: the id is always positive and equals the seed-0 pass
    // whenever that is positive.
    for (int i = 0; i < 2000; ++i) {
        std::string n = "dcName" + std::to_string(i);
        int32_t id = dcHashName(n.c_str());
        ASSERT_GE(id, 1);
        int32_t first = static_cast<int32_t>(dcHashBuffer(0, n.data(), static_cast<int32_t>(n.size())));
        if (first >= 1) {
            EXPECT_EQ(id, first);
        }
    }
}

// The engine's message ids are built once, before the entry point, from
// their names: a receiver keyed by the name and a sender using the id meet.
TEST(HashName, EngineMessageIdsAreTheirNamesHashes)
{
    struct Case {
        const char* name;
        const int32_t* id;
    };
    const Case cases[] = {
        {"dcSceneAdd", &dcMsgSceneAdd},   {"dcSceneDel", &dcMsgSceneDel},
        {"dcUserInput", &dcMsgUserInput}, {"dcUpdate", &dcMsgUpdate},
        {"dcRender", &dcMsgRender},       {"dcVisTest", &dcMsgVisTest},
        {"dcOcclusionData", &dcMsgOcclusionData}, {"dcOcclusionRender", &dcMsgOcclusionRender},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*c.id, dcHashName(c.name));
        for (const Case& other : cases) {
            if (&other != &c) {
                EXPECT_NE(*c.id, *other.id) << other.name;
            }
        }
    }
    EXPECT_EQ(static_cast<uint32_t>(dcMsgUpdate), 0x15AB0CCBu);
    EXPECT_EQ(static_cast<uint32_t>(dcMsgRender), 0x6D0CBB53u);
    EXPECT_EQ(static_cast<uint32_t>(dcMsgUserInput), 0x4CC82377u);
}

TEST(HashName, NullNameIsTheEmptyName)
{
    EXPECT_EQ(dcHashName(nullptr), dcHashName(""));
}

TEST(HashName, CrcTable)
{
    EXPECT_EQ(dcCrcTable()[0], 0u);
    EXPECT_EQ(dcCrcTable()[1], 0x04C11DB7u);
    EXPECT_EQ(dcCrcTable()[255], 0xB1F740B4u);
}

TEST(ClassInfo, ClientAndServerFormsTakeTheBaseId)
{
    dcClassInfo base("dcTrams"), client("dcTrams_C", "dcTrams"), server("dcTrams_S", "dcTrams");
    EXPECT_EQ(client.id, base.id);
    EXPECT_EQ(server.id, base.id);
    EXPECT_TRUE(dcString::EqualsChars(client.name, "dcTrams_C"));
    EXPECT_TRUE(dcString::EqualsChars(server.name, "dcTrams_S"));
}

} // namespace
