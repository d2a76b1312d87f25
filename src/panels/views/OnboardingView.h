#pragma once

#include "OnboardingLayout.h"
#include "notch/Animator.h"
#include "notch/views/PanelContentFactory.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/OnboardingLinkContent.h"
#include "panels/OnboardingLocationContent.h"
#include "panels/accessory/views/TurningSpinner.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <string>

namespace zelmor {

// The onboarding screen: the header with its step counter, the location step and the link step,
// layered, cross-faded and slid as the model's step changes. Its link step keeps its state for
// as long as the view lives. Main thread only; everything given outlives it.
class OnboardingView final : public PanelContentView {
public:
    struct Services {
        NotchViewModel& viewModel;
        PanelAccountModel* account;  // may be null
        AnalyticsCapturing& analytics;
        Executor& executor;
        const QtTextMeasurer& measurer;
        QImage logo;             // drawn as a template, tinted
        QImage locationPicture;  // may be null: nothing is drawn in its frame
    };

    OnboardingView(const Services& services, double topPadding, QWidget* parent = nullptr);

    // Nothing here follows the clock.
    void setTimeline(const PrayerTimelineValues&) override {}

    OnboardingLinkContent& linkContent() { return link_; }
    QLineEdit& emailField() { return *emailField_; }
    bool isSpinnerTurning() const { return spinner_.isTurning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stepChanged(int step);
    void stepMoved();
    void sync();
    void colorEmailField();
    OnboardingLayoutInput layoutInput() const;
    void paintLocationStep(QPainter& painter, const OnboardingLocationStepLayout& step) const;
    void paintLinkStep(QPainter& painter, const OnboardingLinkStepLayout& step,
                       const OnboardingEmailRowLayout& emailRow) const;
    void drawText(QPainter& painter, const OnboardingText& text) const;

    Services services_;
    double topPadding_;
    QImage tintedLogo_;  // made once: the logo never changes
    OnboardingLocationContent location_;
    OnboardingLinkContent link_;
    Animator animator_;
    AnimatedValue stepProgress_;
    QLineEdit* emailField_;
    TurningSpinner spinner_;
    std::optional<QImage> qrImage_;  // inverted, as drawn; none when the URL makes no code
    std::optional<std::string> qrImageUrl_;
    Subscription stepObservation_;
    Subscription stateObservation_;
};

}  // namespace zelmor
