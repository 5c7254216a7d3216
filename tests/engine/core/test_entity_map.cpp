/*
 * Checks dcEntityMap against a std::map that is put through the same changes. Patterns builds
 * lists of inserts and erases, and the first test plays each list into both maps, comparing return
 * values, the whole walk and a few lookups after every step. The second test erases entries while
 * walking the map. Entities are only addresses from Token and must never be dereferenced.
 */
#include "engine/core/dcEntityMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace entitymap {

// The map only files pointers; it never calls through them, so distinct
// addresses stand in for entities.
dcEntity* Token(size_t i)
{
    // One byte per token is enough for a distinct address. Numbers wrap at 4096, so a pattern with
    // that many inserts would begin to repeat tokens.
    static char tokens[4096];
    return reinterpret_cast<dcEntity*>(&tokens[i % sizeof(tokens)]);
}

using Model = std::map<uint32_t, dcEntity*>;

// Compares order as well as content, since the model walks in ascending unsigned id. A failed
// ASSERT leaves only this helper; the calling test goes on.
void ExpectSame(const dcEntityMap& map, const Model& model, const std::string& where)
{
    std::vector<std::pair<uint32_t, dcEntity*>> walked;
    for (const auto& [id, entity] : map)
        walked.emplace_back(id, entity);
    const std::vector<std::pair<uint32_t, dcEntity*>> expected(model.begin(), model.end());
    ASSERT_EQ(walked, expected) << where;
    ASSERT_EQ(map.size(), model.size()) << where;
    ASSERT_EQ(map.empty(), model.empty()) << where;
}

// One change to both, each checked against the other.
struct Step {
    bool insert;
    uint32_t id;
};

struct Pattern {
    const char* name;
    std::vector<Step> steps;
};

std::vector<Pattern> Patterns()
{
    std::vector<Pattern> out;
    const uint32_t n = 300;
    {
        Pattern p{"ascending, then taken out from the front", {}};
        for (uint32_t i = 1; i <= n; ++i)
            p.steps.push_back({true, i});
        for (uint32_t i = 1; i <= n; ++i)
            p.steps.push_back({false, i});
        out.push_back(p);
    }
    {
        Pattern p{"ascending, then taken out from the back, then in again", {}};
        for (uint32_t i = 1; i <= n; ++i)
            p.steps.push_back({true, i});
        for (uint32_t i = n; i >= 1; --i)
            p.steps.push_back({false, i});
        // Multiples of 7 reach up to 2100, so the refilled map holds mostly other ids than before.
        for (uint32_t i = 1; i <= n; ++i)
            p.steps.push_back({true, i * 7});
        out.push_back(p);
    }
    {
        // Oldest first while new ones keep coming, as short-lived things go.
        Pattern p{"a queue: added at the end, taken from the front", {}};
        uint32_t next = 1;
        for (uint32_t i = 0; i < 20; ++i)
            p.steps.push_back({true, next++});
        for (uint32_t i = 0; i < 2000; ++i) {
            // After the first 20 inserts next is 21, so this takes out id 1 and the line below
            // adds 21: the map stays at 19 or 20 entries while the ids climb.
            p.steps.push_back({false, next - 20});
            p.steps.push_back({true, next++});
        }
        out.push_back(p);
    }
    {
        // Below, between and above what is there; top-bit ids walk last.
        Pattern p{"out of order over the whole unsigned range", {}};
        std::minstd_rand rng(45);
        for (uint32_t i = 0; i < 2000; ++i) {
            // About a quarter of the ids have the top bit set; a signed comparison would walk them
            // first. The narrow ranges make ids repeat, so taken ids are inserted again and absent
            // ones erased.
            const auto id = static_cast<uint32_t>(rng() % 4 == 0 ? 0x80000000u + rng() % 64 : rng() % 600);
            p.steps.push_back({rng() % 3 != 0, id});
        }
        out.push_back(p);
    }
    {
        Pattern p{"holes in the middle filled by their own and neighbouring ids", {}};
        for (uint32_t i = 1; i <= n; ++i)
            p.steps.push_back({true, i * 4});
        for (uint32_t i = 2; i < n; i += 2)
            p.steps.push_back({false, i * 4});
        for (uint32_t i = 2; i < n; i += 2) {
            // Every second id was taken out. Its hole gets the same id, one above or one below: 24
            // for i = 6, 17 for i = 4, 7 for i = 2. The next line adds another id in the same gap,
            // 10 for i = 2.
            p.steps.push_back({true, i * 4 + (i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : -1)});
            p.steps.push_back({true, i * 4 + 2});
        }
        out.push_back(p);
    }
    {
        Pattern p{"taken out at random and added anew", {}};
        std::minstd_rand rng(7);
        uint32_t next = 1;
        for (uint32_t i = 0; i < 5000; ++i) {
            // The erased id is drawn from 1 to next, so it may be gone already or not yet added.
            if (rng() % 2 == 0)
                p.steps.push_back({true, next++});
            else
                p.steps.push_back({false, static_cast<uint32_t>(1 + rng() % next)});
        }
        out.push_back(p);
    }
    return out;
}

TEST(EntityMap, WalksAndFindsAsAnOrderedMapThroughEveryPatternOfChange)
{
    for (const Pattern& pattern : Patterns()) {
        SCOPED_TRACE(pattern.name);
        dcEntityMap map;
        Model model;
        size_t made = 0;
        for (size_t s = 0; s < pattern.steps.size(); ++s) {
            const Step& step = pattern.steps[s];
            const std::string where = "step " + std::to_string(s) + " id " + std::to_string(step.id);
            if (step.insert) {
                dcEntity* entity = Token(++made);
                auto [at, inserted] = model.try_emplace(step.id, entity);
                // Insert returns null when the id was free, otherwise the entity already there,
                // which stays. A fresh token each time makes a wrong overwrite visible.
                dcEntity* holder = map.Insert(step.id, entity);
                EXPECT_EQ(holder, inserted ? nullptr : at->second) << where;
            } else {
                auto at = model.find(step.id);
                dcEntity* entity = at == model.end() ? Token(0) : at->second;
                // The wrong entity under a taken id is left alone.
                if (at != model.end()) {
                    // Token(made + 1) has not been handed out yet, so it cannot be the holder.
                    EXPECT_FALSE(map.Erase(step.id, Token(made + 1))) << where;
                }
                EXPECT_EQ(map.Erase(step.id, entity), at != model.end()) << where;
                if (at != model.end())
                    model.erase(at);
            }
            ExpectSame(map, model, where);
            // The neighbours catch a search that stops one entry off. For id 0, step.id - 1 wraps
            // to 0xFFFFFFFF.
            for (uint32_t probe : {step.id, step.id - 1, step.id + 1, 0u, 0xFFFFFFFFu}) {
                auto at = model.find(probe);
                ASSERT_EQ(map.Find(probe), at == model.end() ? nullptr : at->second) << where << " probe " << probe;
            }
        }
    }
}

TEST(EntityMap, AWalkMayTakeOutTheEntryItStandsOnAndAnyOther)
{
    dcEntityMap map;
    for (uint32_t i = 1; i <= 50; ++i)
        map.Insert(i, Token(i));
    std::vector<uint32_t> seen;
    // The entry under the iterator is erased before ++it, so the step must still find the next
    // higher id, and end() is asked for afresh each round.
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto [id, entity] = *it;
        seen.push_back(id);
        map.Erase(id, entity);
        // The last one, taken out from ahead of the walk: never walked.
        if (id == 10)
            map.Erase(50, Token(50));
    }
    EXPECT_EQ(seen.size(), 49u);
    EXPECT_EQ(seen.back(), 49u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    // A map emptied during a walk must still take new entries, under an id used before.
    EXPECT_EQ(map.Insert(3, Token(3)), nullptr);
    EXPECT_EQ(map.Find(3), Token(3));
    EXPECT_EQ(map.size(), 1u);
}

} // namespace entitymap
