// The log lines of the game layer's uses skipped for something missing (no
// game mode, camera, local player, car or sky; the test start may lack
// them). Each cause is logged once per game, not every frame.
#pragma once

#include <set>
#include <string>

class dcMissingLog {
public:
    // Logs "Game layer: <what> missing; <use> skipped" the first time the
    // cause comes up in this game. Returns false, so a caller may write
    // `if (!camera) return log.Skip(...)`.
    bool Skip(const char* what, const char* use);
    // A new game: every cause may be logged again.
    void Forget() { m_said.clear(); }

private:
    std::set<std::string> m_said;
};
