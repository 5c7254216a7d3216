/*
 * Makes the HUD's fonts on first request and keeps them for later ones. Each size table runs
 * parallel to its font array, so the index of a matching size is also the font's slot; a size
 * outside the table, or no device, gives null.
 */
#include "game/hud/dcHudFonts.h"

#include "engine/render/dcFont.h"

dcHudFonts::dcHudFonts(Video* video) : m_video(video) {}

dcHudFonts::~dcHudFonts() = default;

dcFont* dcHudFonts::Arial(int32_t size) const
{
    if (!m_video)
        return nullptr;
    for (size_t i = 0; i < m_arial.size(); ++i) {
        if (kArialSizes[i] != size)
            continue;
        // The slot keeps ownership and callers get a plain pointer. A slot left null by a failed
        // creation is tried again at the next request.
        if (!m_arial[i])
            m_arial[i].reset(dcCreateFontOn(m_video, dcGlyphsAll, dcString::FromChars("Arial"), size, true, 0.0f));
        return m_arial[i].get();
    }
    return nullptr;
}

dcFont* dcHudFonts::Hud(int32_t size) const
{
    if (!m_video)
        return nullptr;
    for (size_t i = 0; i < m_hud.size(); ++i) {
        if (kHudSizes[i] != size)
            continue;
        if (!m_hud[i]) {
            // The face is known to the system only while its file is added.
            const dcString file = dcString::FromChars("Fonts\\HUD Font.TTF");
            const bool added = dcAddFontResource(file);
            m_hud[i].reset(
                dcCreateFontOn(m_video, dcGlyphsAll, dcString::FromChars("Kitchen Police"), size, false, 0.0f));
            // Removed only if the add succeeded, so that the two calls stay paired.
            if (added)
                dcRemoveFontResource(file);
        }
        return m_hud[i].get();
    }
    return nullptr;
}

int32_t dcHudFonts::Count() const
{
    int32_t made = 0;
    for (const auto& f : m_arial)
        made += f ? 1 : 0;
    for (const auto& f : m_hud)
        made += f ? 1 : 0;
    return made;
}
