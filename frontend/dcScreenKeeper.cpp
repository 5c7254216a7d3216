/*
 * Holds screens in a list of owning pointers and, at each hand-over, drops those that are neither
 * active in the engine nor on its stack.
 */
#include "frontend/dcScreenKeeper.h"

#include "engine/core/MLP.h"
#include "engine/runtime/dcEngine.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The vector itself is never destroyed, so no kept screen is deleted during static destruction.
std::vector<std::unique_ptr<MLP>>& Kept()
{
    static auto* kept = new std::vector<std::unique_ptr<MLP>>;
    return *kept;
}

bool Reached(const MLP* screen)
{
    const dcEngine* engine = dcGetEngine();
    const std::vector<MLP*>& stack = engine->GetStack();
    return engine->GetActiveMLP() == screen || std::find(stack.begin(), stack.end(), screen) != stack.end();
}

} // namespace

MLP* dcKeepScreen(MLP* screen)
{
    // The sweep comes first, because the new screen is not yet reached and would be deleted at
    // once.
    dcReleaseUnusedScreens();
    if (screen)
        Kept().emplace_back(screen);
    return screen;
}

void dcReleaseUnusedScreens()
{
    // Taken out first: a destructor may hand over screens of its own.
    std::vector<std::unique_ptr<MLP>> unused;
    auto& kept = Kept();
    for (auto it = kept.begin(); it != kept.end();) {
        if (Reached(it->get())) {
            ++it;
        } else {
            unused.push_back(std::move(*it));
            it = kept.erase(it);
        }
    }
}

void dcReleaseAllScreens()
{
    // Emptying the list before the deletions lets a screen's destructor call the keeper again.
    std::vector<std::unique_ptr<MLP>> all;
    all.swap(Kept());
}
