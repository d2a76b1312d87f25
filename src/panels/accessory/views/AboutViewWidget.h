#pragma once

#include "AccessoryCanvas.h"
#include "panels/accessory/AboutView.h"

#include <QImage>

namespace zelmor {

// The about window's content: paints the about layout and opens the two links.
class AboutViewWidget final : public AccessoryCanvas {
public:
    AboutViewWidget(AboutView view, const QImage& logo, const QtTextMeasurer& measurer, Executor& executor,
                    QWidget* parent = nullptr);

private:
    AboutView view_;
};

}  // namespace zelmor
