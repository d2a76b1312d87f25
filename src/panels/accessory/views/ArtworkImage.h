#pragma once

#include <QImage>
#include <QString>

namespace zelmor {

// Our own artwork compiled into the application ("zelmor-logo", a template to tint, and
// "onboarding-location"); a null image for any other name.
QImage artworkImage(const QString& name);

}  // namespace zelmor
