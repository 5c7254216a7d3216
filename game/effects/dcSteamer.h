// The steam points of the world: made and owned by the world; nothing else
// is asked of it yet.
#pragma once

class dcSteamer {
public:
    dcSteamer() = default;
};
