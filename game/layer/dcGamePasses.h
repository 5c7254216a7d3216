// The game layer's render of a pass range: the viewport, the clear, the
// camera's matrices, the world's passes, then the pause overlay and, after
// pass 31, the editing line, the lens flare's direction and the fade-in.
#pragma once

#include <cstdint>

class dcGameLayer;

class dcGamePasses {
public:
    static constexpr int32_t kPauseTextKey = 9900606;

    void Render(dcGameLayer& layer, int32_t first, int32_t count);

    // What the last render drew of its overlays (tests read them).
    int32_t pauseOverlays = 0;
    int32_t fadeOverlays = 0;

private:
    void PauseOverlay(dcGameLayer& layer);
    void AfterLastPass(dcGameLayer& layer);
};
