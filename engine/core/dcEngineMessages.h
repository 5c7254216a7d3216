// The ids of the messages the engine and the game broadcast every frame and
// of the visibility messages, one static id per message (the hash of its
// name), shared by every sender and receiver.
#pragma once

#include <cstdint>

// The input step of a frame or of a fixed step.
extern const int32_t dcMsgUserInput;
// One update (payload: the step time, float).
extern const int32_t dcMsgUpdate;
// One render pass (payload: the render record).
extern const int32_t dcMsgRender;
// Visibility: the test of an object against the view, its occlusion data and
// its occlusion drawing.
extern const int32_t dcMsgVisTest;
extern const int32_t dcMsgOcclusionData;
extern const int32_t dcMsgOcclusionRender;
