// Tyre smoke behind a sliding back wheel. The car offers it a point in
// every step its wheel slides, but the trail builds nothing from it, so it
// never holds a section to age or draw.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>
#include <memory>

class Shader;
class Texture;
class Video;

class dcSmokeTrail : public dcEntity, public ShaderVarBlock {
    DC_DECLARE_ENTITY(dcSmokeTrail);

public:
    explicit dcSmokeTrail(Video* video);
    ~dcSmokeTrail() override;

    void AddPoint(const dcVector3& position, float size, float intensity);
    // The next section would start a new record.
    void Reset() { m_open = false; }
    int32_t GetRecordCount() const { return 0; }

    bool Tick(void* payload, int32_t size, int32_t extra);
    bool Render(void* payload, int32_t size, int32_t extra);

private:
    int32_t m_texVar;
    int32_t m_timerVar;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Shader> m_shader;
    bool m_open = false;
};
