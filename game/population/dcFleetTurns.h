// The turns a fleet car (dcTrafficCar, dcTramObject) drives by, and the
// answers each car keeps of them.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

#include <cstring>

namespace dcFleetCar {

// The rotation that looks along the direction.
inline dcQuaternion LookRotation(const dcVector3& direction)
{
    dcMatrix m = dcMatrixIdentity;
    dcMatrixLookDirection(m, direction);
    return dcQuatFromMatrix(m);
}
// The third row of the rotation: the car's forward axis.
inline dcVector3 Forward(const dcQuaternion& rotation)
{
    const dcMatrix m = dcQuatToMatrix(rotation);
    return {m(2, 0), m(2, 1), m(2, 2)};
}

// A car's last turns, each kept with its arguments: a car that stands, or
// runs straight at its node, asks the same ones step after step (about half
// the fleet at any time), and each is a pure function of its arguments.
// Compared bit for bit, so an answer is given again only for the very same
// floats.
class DriveMemo {
public:
    dcQuaternion Look(const dcVector3& direction)
    {
        if (!m_lookKept || !Same(m_lookOf, direction)) {
            m_lookOf = direction;
            m_look = LookRotation(direction);
            m_lookKept = true;
        }
        return m_look;
    }
    dcVector3 Ahead(const dcQuaternion& rotation)
    {
        if (!m_aheadKept || !Same(m_aheadOf, rotation)) {
            m_aheadOf = rotation;
            m_ahead = Forward(rotation);
            m_aheadKept = true;
        }
        return m_ahead;
    }
    dcQuaternion Slerp(const dcQuaternion& from, const dcQuaternion& to, float t)
    {
        if (!m_slerpKept || !Same(m_slerpFrom, from) || !Same(m_slerpTo, to) || !Same(m_slerpT, t)) {
            m_slerpFrom = from;
            m_slerpTo = to;
            m_slerpT = t;
            m_slerp = dcQuaternionSlerp(from, to, t);
            m_slerpKept = true;
        }
        return m_slerp;
    }

private:
    template <typename T>
    static bool Same(const T& a, const T& b)
    {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    dcVector3 m_lookOf{};
    dcQuaternion m_look{};
    dcQuaternion m_aheadOf{};
    dcVector3 m_ahead{};
    dcQuaternion m_slerpFrom{};
    dcQuaternion m_slerpTo{};
    float m_slerpT = 0.0f;
    dcQuaternion m_slerp{};
    bool m_lookKept = false;
    bool m_aheadKept = false;
    bool m_slerpKept = false;
};

} // namespace dcFleetCar
