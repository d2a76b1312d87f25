#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <QRect>

namespace zelmor {

// Qt's rectangle in whole logical pixels as the application's value.
inline Rect rectOf(const QRect& rect)
{
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

}  // namespace zelmor
