#include "ArtworkImage.h"

namespace zelmor {

QImage artworkImage(const QString& name)
{
    return QImage(QStringLiteral(":/artwork/") + name + QStringLiteral(".png"));
}

}  // namespace zelmor
