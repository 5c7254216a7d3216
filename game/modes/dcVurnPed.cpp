#include "game/modes/dcVurnPed.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurn_S.h"
#include "game/world/dcPedGraph.h"

#include <cmath>

DC_DEFINE_ENTITY(dcVurnPed, dcSmartPed)

dcVurnPed::dcVurnPed(dcPedType* type)
{
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, Render);
    dcSmartPed::Setup(type);
}

dcVurnPed::~dcVurnPed() = default;

int32_t dcVurnPed::Payment(float moodNow, float fareNow, bool arrived)
{
    return arrived ? static_cast<int32_t>(moodNow * fareNow + fareNow) : 0;
}

float dcVurnPed::TimeLimitFor(float distance)
{
    return 100.0f * std::pow(distance * 0.0001f, 0.75f);
}

float dcVurnPed::FareFor(float distance)
{
    return 200.0f * std::pow(distance * 0.0001f, 0.875f);
}

void dcVurnPed::MoodTarget(float, float, float, bool, float& target, float& rate)
{
    target = 0.0f;
    rate = 0.05f;
}

void dcVurnPed::AssignFare(const dcVector3&, const dcQuaternion&, dcVurnDropPoint*, float, float) {}
void dcVurnPed::PlaceAsFare(dcPedNode*, dcVurnDropPoint*) {}
void dcVurnPed::ReleaseFare() {}
void dcVurnPed::GetIn(dcVurn_S*) {}
void dcVurnPed::LeaveCab(bool) {}
void dcVurnPed::OnCanal() {}
void dcVurnPed::Update(float* dt)
{
    dcSmartPed::Update(dt);
}
void dcVurnPed::VoiceHandle::OnFinished() {}
void dcVurnPed::OnVisTest(dcVisTestParams* params)
{
    dcSmartPed::OnVisTest(params);
}
void dcVurnPed::Render(dcRenderParams* params)
{
    dcSmartPed::OnRender(params);
}
void dcVurnPed::BuildDoorPath(dcVurn_S*) {}
void dcVurnPed::FollowDoorPath(dcVurn_S*) {}
void dcVurnPed::DropDoorApproach() {}
void dcVurnPed::UpdateWaiting(float) {}
void dcVurnPed::UpdateRiding(float) {}
void dcVurnPed::StopVoice() {}
void dcVurnPed::PlayLine(const std::vector<dcString>&) {}
