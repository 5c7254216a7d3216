/*
 * Tests points against pixel rectangles and moves them; right and bottom edges lie outside, so an
 * empty rectangle contains nothing.
 */
#include "engine/gui/dcGUIObject.h"

bool dcRectContains(const dcIntRect& rect, const dcGUIPoint& point)
{
    return rect.minX <= point.x && point.x < rect.maxX && rect.minY <= point.y && point.y < rect.maxY;
}

dcIntRect dcPlaceRect(const dcIntRect& rect, const dcGUIPoint& point, bool centred)
{
    const int32_t width = rect.maxX - rect.minX;
    const int32_t height = rect.maxY - rect.minY;
    // Halving drops the odd pixel: width 5 centred on 100 spans 98 to 103.
    const int32_t left = centred ? point.x - width / 2 : point.x;
    return {left, point.y, left + width, point.y + height};
}

void dcGUIObject::SetPosition(const dcGUIPoint& point, bool centred)
{
    rect = dcPlaceRect(rect, point, centred);
}
