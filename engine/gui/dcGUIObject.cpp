#include "engine/gui/dcGUIObject.h"

bool dcRectContains(const dcIntRect& rect, const dcGUIPoint& point)
{
    return rect.minX <= point.x && point.x < rect.maxX && rect.minY <= point.y && point.y < rect.maxY;
}

void dcGUIObject::SetPosition(const dcGUIPoint& point, bool centred)
{
    const int32_t width = rect.maxX - rect.minX;
    const int32_t height = rect.maxY - rect.minY;
    rect.minX = centred ? point.x - width / 2 : point.x;
    rect.minY = point.y;
    rect.maxX = rect.minX + width;
    rect.maxY = rect.minY + height;
}
