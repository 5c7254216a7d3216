// Depth-stencil surfaces for offscreen rendering, matched to render-target
// textures. Made by Video::CreateDepthStencil; a device reset remakes them.
#pragma once

#include "os/osGpuTypes.h"

#include <cstdint>

class D3D9Video;
class osGpuDepthSurface;

class DepthStencil {
public:
    DepthStencil(D3D9Video* video, int32_t width, int32_t height, osGpuFormat format, bool discard);
    // Leaves the device's list and releases the surface.
    ~DepthStencil();
    DepthStencil(const DepthStencil&) = delete;
    DepthStencil& operator=(const DepthStencil&) = delete;

    void OnDeviceLost();
    void OnDeviceReset();

    osGpuDepthSurface* platform = nullptr;
    int32_t width;
    int32_t height;
    osGpuFormat format;
    bool discard;
    D3D9Video* video;

private:
    void Create();
};
