/*
 * Builds both font lists in the order of their size tables, so that a lookup can use the index of
 * a size as the index of its font.
 */
#include "game/world/dcHudFonts.h"

#include "engine/render/dcFont.h"

dcHudFonts::dcHudFonts(Video* video)
{
    if (!video)
        return;
    // Whatever the create call returns is stored, which keeps list and table in step.
    for (int32_t size : kArialSizes)
        m_arial.emplace_back(dcCreateFontOn(video, dcGlyphsAll, dcString::FromChars("Arial"), size, true, 0.0f));
    // The face is known to the system only while its file is added.
    const dcString file = dcString::FromChars("Fonts\\HUD Font.TTF");
    const bool added = dcAddFontResource(file);
    for (int32_t size : kHudSizes)
        m_hud.emplace_back(
            dcCreateFontOn(video, dcGlyphsAll, dcString::FromChars("Kitchen Police"), size, false, 0.0f));
    if (added)
        dcRemoveFontResource(file);
}

// Defined here because the owning pointers need the complete dcFont, which the header only
// declares.
dcHudFonts::~dcHudFonts() = default;

dcFont* dcHudFonts::Arial(int32_t size) const
{
    // Bounded by the list, not the table: without a device the list is empty and the lookup gives
    // null.
    for (size_t i = 0; i < m_arial.size(); ++i)
        if (kArialSizes[i] == size)
            return m_arial[i].get();
    return nullptr;
}

dcFont* dcHudFonts::Hud(int32_t size) const
{
    for (size_t i = 0; i < m_hud.size(); ++i)
        if (kHudSizes[i] == size)
            return m_hud[i].get();
    return nullptr;
}
