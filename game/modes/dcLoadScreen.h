// The load screen of the command line's test start: the cab game's load
// screen in an older form. It plays the configuration's test level (the
// level set is the test index, the level the test table's entry there),
// makes a plain multiplayer game object only when that entry is 1 (without
// one the layer's own free camera shows the world), starts traffic and
// pedestrians but no trams, and at the end of its fade-out puts
// the level's own music in place of the menu music. Networked, its screens
// exchange "dcInitLoad", "dcLoadingMessage" and "dcStartMessage".
#pragma once

#include "game/modes/dcVurnLoadScreen.h"

extern const int32_t dcMsgInitLoad;       // "dcInitLoad"
extern const int32_t dcMsgLoadingMessage; // "dcLoadingMessage"
extern const int32_t dcMsgStartMessage;   // "dcStartMessage"

// "dcInitLoad", host to clients: the host's manager ids (no trams).
struct dcInitLoadRecord {
    int32_t trafficId;
    int32_t pedestriansId;
};
static_assert(sizeof(dcInitLoadRecord) == 8, "dcInitLoad is 8 bytes");

dcNetRecordShape dcInitLoadShape();
dcNetRecordShape dcLoadingShape();
dcNetRecordShape dcStartShape();

class dcLoadScreen : public dcVurnLoadScreen {
    DC_DECLARE_ENTITY(dcLoadScreen);

public:
    // The test levels' table has three entries.
    static constexpr int32_t kTestLevels = 3;

    // The world file the test start loads. Owned by the caller (not
    // deleted when popped).
    explicit dcLoadScreen(const dcString& worldFile);

    void OnInitLoad(void* payload, int32_t size, int32_t extra) override;

    // The level value the test index chose at load step 1 (-1 when the
    // index lies outside the table).
    int32_t GetLevelValue() const { return m_levelValue; }

protected:
    void RunStep(dcGameLayer& layer, int32_t step) override;
    void RunPostStep(dcGameLayer& layer, int32_t step) override;
    // The population starts with the post-load steps instead.
    void StartGame() override {}
    void SwapMusic() override;

private:
    void SkyAndDensities(dcGameLayer& layer);

    int32_t m_levelValue = -1;
};
