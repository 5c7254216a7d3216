#include "tests/game/script/ScriptTestKit.h"

namespace scripttest {

DC_DEFINE_ENTITY(Probe, dcTrigger)

Probe::Probe(FireLog* log, std::string name) : log(log), name(std::move(name))
{
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
}

void Probe::OnFire(int32_t* sender)
{
    log->fired.push_back({name, *sender});
    if (hook)
        hook(this);
}

void Probe::OnReset(void*)
{
    log->resets.push_back(name);
}

DC_DEFINE_ENTITY(DelayProbe, Probe)

DelayProbe::DelayProbe(FireLog* log, std::string name) : Probe(log, std::move(name))
{
    DC_MESSAGE(dcMsgTriggerDelay, OnDelay);
}

} // namespace scripttest
