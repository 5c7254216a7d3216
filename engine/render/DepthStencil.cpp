/*
 * Creates a depth surface through the device and keeps its wrapper in the video's depthStencils
 * list for as long as the wrapper lives. Construction and device reset share one creation path,
 * which logs a failure and leaves the platform pointer null.
 */
#include "engine/render/DepthStencil.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Video.h"
#include "os/osGpuDevice.h"

DepthStencil::DepthStencil(D3D9Video* video, int32_t width, int32_t height, osGpuFormat format, bool discard)
    : width(width), height(height), format(format), discard(discard), video(video)
{
    Create();
    video->depthStencils.Add(this);
}

DepthStencil::~DepthStencil()
{
    int32_t i = video->depthStencils.IndexOf(this);
    if (i >= 0)
        video->depthStencils.RemoveAt(i);
    // Unbinds the surface while it still exists; deleting it first would leave the device pointing
    // at freed memory.
    video->ForgetObject(this);
    delete platform;
}

void DepthStencil::Create()
{
    if (video->Gpu())
        platform = video->Gpu()->CreateDepthSurface(width, height, format, discard);
    if (platform) {
        dcLogger::Info(dcGetLogger(), "D3D9Video: DepthStencil surface created");
        return;
    }
    dcLogger::Error(dcGetLogger(), "D3D9Video: Failed creating DepthStencil surface");
    dcLogger::Error(dcGetLogger(), "D3D9Video: Size = %d, %d", width, height);
    dcLogger::Error(dcGetLogger(), "D3D9Video: Format = %d", static_cast<int32_t>(format));
    dcLogger::Error(dcGetLogger(), "D3D9Video: AutoDiscard = %d", discard ? 1 : 0);
}

void DepthStencil::OnDeviceLost()
{
    // Kept through a reset, as the textures are.
}

void DepthStencil::OnDeviceReset()
{
    // Create overwrites platform without deleting it, so it runs only when none is held.
    if (!platform)
        Create();
}
