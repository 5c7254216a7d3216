/*
 * Each constructor ties message ids to handlers, so the test nodes act when messages reach them;
 * probes write to a log they do not own, which must outlive them.
 */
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
    // The firing is logged before the hook runs, so firings the hook causes come after it in the
    // log.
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

DC_DEFINE_ENTITY(Answerer, dcTrigger)

Answerer::Answerer(std::vector<int32_t> ids) : ids(std::move(ids))
{
    DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
}

DC_DEFINE_ENTITY(Mortal, dcEntity)

Mortal::Mortal()
{
    DC_MESSAGE(dcMsgAddEntityListener, OnAdd);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTarget);
}

void Mortal::Kill(int32_t killer)
{
    dcScene* scene = GetScene();
    // Walks a copy, as a handler may add listeners meanwhile; an id listed twice is told twice,
    // and 0 or an id no longer found is skipped.
    const std::vector<int32_t> list = listeners;
    for (int32_t id : list) {
        if (dcEntity* e = id != 0 && scene ? scene->Find(id) : nullptr) {
            dcEntityKilledMessage m = {killer, GetInstanceId()};
            e->HandleMessage(dcMsgEntityKilled, &m, sizeof(m), 0);
        }
    }
}

} // namespace scripttest
