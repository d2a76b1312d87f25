/*
 * Connects an AboutView to the shared canvas. It registers the logo, gives a layout that is
 * rebuilt with the current press, and turns link actions into openLink calls.
 */
#include "AboutViewWidget.h"

#include "AboutViewLayout.h"

namespace zelmor {

AboutViewWidget::AboutViewWidget(AboutView view, const QImage& logo, const QtTextMeasurer& measurer,
                                 Executor& executor, QWidget* parent)
    : AccessoryCanvas(measurer, executor, parent), view_(std::move(view))
{
    // A null logo gets aspect 1 and still keeps a 20 × 20 square, with no division by a zero
    // height.
    const double logoAspect = logo.isNull() ? 1 : static_cast<double>(logo.width()) / logo.height();
    setImage(AccessoryImage::Source::logo, logo);
    setLayout([this, logoAspect, &measurer](const std::optional<AccessoryPress>& press) {
        return layoutAboutView(view_, logoAspect, press, measurer);
    });
    setOnAction([this](const AccessoryAction& action) {
        // Every action other than "home" opens the privacy page.
        view_.openLink(action.name == "home" ? AboutView::homePage() : AboutView::privacyPage());
    });
}

}  // namespace zelmor
