/*
 * Loads a named PNG from the ":/artwork/" resource prefix through readPng.
 */
#include "ArtworkImage.h"

#include "notch/views/QtPainting.h"

namespace zelmor {

QImage artworkImage(const QString& name)
{
    return readPng(QStringLiteral(":/artwork/") + name + QStringLiteral(".png"));
}

}  // namespace zelmor
