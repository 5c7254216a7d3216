// Base of game objects that ask whether their test geometry was visible
// (cars, traffic, trams, pedestrians). The device polls the queries at every
// Present and tells the object through OnQueryResult.
#pragma once

#include <cstdint>

class Video;
class osGpuQuery;

class OcclusionQuery {
public:
    OcclusionQuery() = default;
    // An object deleted without ReleaseQuery leaves the device's list here,
    // so Present never polls a deleted object.
    virtual ~OcclusionQuery();
    OcclusionQuery(const OcclusionQuery&) = delete;
    OcclusionQuery& operator=(const OcclusionQuery&) = delete;

    // Told from Present once a result is ready: no pixel passed.
    virtual void OnQueryResult(bool hidden) = 0;

    // Around drawing the test geometry.
    void Begin();
    void End();

    Video* video = nullptr;
    osGpuQuery* query = nullptr;
    bool issued = false;
    bool hidden = false;
    int32_t countdown = 0;
    // Set across a device reset when the object had a platform query.
    bool hadQuery = false;
};
