#include "game/vehicles/dcCarHorn.h"

#include "game/vehicles/dcCarType.h"

dcCarHorn::dcCarHorn(const dcString& soundName) : m_soundName(soundName) {}

dcCarHorn::~dcCarHorn() = default;

void dcCarHorn::Attach(dcCar* car)
{
    if (!car)
        Stop();
    m_car = car;
}

void dcCarHorn::OnTrigger(bool, bool) {}

void dcCarHorn::Update(float) {}

void dcCarHorn::Start() {}

void dcCarHorn::Stop() {}

dcPoliceSiren::dcPoliceSiren(const dcString& soundName) : dcCarHorn(soundName) {}

dcPoliceSiren::~dcPoliceSiren() = default;

void dcPoliceSiren::Attach(dcCar* car)
{
    if (!car)
        Stop();
    m_car = car;
}

void dcPoliceSiren::OnTrigger(bool, bool) {}

void dcPoliceSiren::Update(float) {}

void dcPoliceSiren::Start() {}

void dcPoliceSiren::Stop() {}

dcCarHorn* dcMakeCarHorn(const dcCarType& type)
{
    const dcString sound = dcFormat("Vehicles\\%s\\Horn.wav", type.fileName.c_str());
    // A copy: upper-casing works in place on every handle of the record.
    dcString upper = dcString::FromChars(type.fileName.c_str());
    upper.ToUpper();
    if (dcString::StartsWith(upper, dcString::FromChars("POLICE")))
        return new dcPoliceSiren(sound);
    return new dcCarHorn(sound);
}
