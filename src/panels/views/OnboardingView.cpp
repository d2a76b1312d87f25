/*
 * The onboarding panel content. It reads the model's step and state and the link content's
 * presentation into an OnboardingLayoutInput, has layoutOnboarding place every text, picture and
 * tile, and paints the header, then the location step, then the link step, each with its own
 * opacity and slide. stepProgress_ stands at 0 on step 1 and at 1 on any later step; the Animator
 * springs it between them, and each frame recolours the email field and repaints. sync runs on
 * link content changes, on model state and step changes, and on construction. Clicks are
 * hit-tested on the same input and go to the location or link content.
 */
#include "OnboardingView.h"

#include "notch/views/QtPainting.h"
#include "panels/OnboardingSteps.h"
#include "panels/accessory/views/QRCodeImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zelmor {

namespace {

using S = OnboardingStyle;

// Maps the layout's alignments to Qt flags: leading and trailing are centred vertically, and only
// topLeading keeps to the top.
Qt::Alignment toQt(OnboardingText::Alignment alignment)
{
    switch (alignment) {
    case OnboardingText::Alignment::topLeading:
        return Qt::AlignLeft | Qt::AlignTop;
    case OnboardingText::Alignment::leading:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case OnboardingText::Alignment::trailing:
        return Qt::AlignRight | Qt::AlignVCenter;
    case OnboardingText::Alignment::centre:
        return Qt::AlignCenter;
    }
    // Reached only by a value outside the enumerators, which falls back to top left, as topLeading
    // does.
    return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

// stepProgress_ starts at its target, 0 on step 1 and 1 on any other, so a view made part-way
// through onboarding shows its step without sliding in.
OnboardingView::OnboardingView(const Services& services, double topPadding, QWidget* parent)
    : PanelContentView(parent),
      services_(services),
      topPadding_(topPadding),
      tintedLogo_(tinted(services.logo, toQt(S::logoTint))),
      location_(services.viewModel, services.analytics),
      link_({services.viewModel, services.account, services.analytics, services.executor}),
      animator_(services.executor, [this] { stepMoved(); }),
      stepProgress_(services.viewModel.onboardingStep.get() == 1 ? 0 : 1),
      emailField_(new QLineEdit(this)),
      spinner_(*this)
{
    emailField_->setFrame(false);
    // The field takes the status font, so typed text matches the drawn status lines.
    emailField_->setFont(services.measurer.font(S::statusFont));
    // The text's colour comes from the palette (colorEmailField): a style sheet's would win over it.
    emailField_->setStyleSheet(QStringLiteral("background: transparent;"));
    // The field shows no placeholder of its own; paintLinkStep draws the row's invitation.
    emailField_->setPlaceholderText({});
    // textEdited fires only on the user's edits, not on setText, so only typing reaches the link
    // content's email.
    connect(emailField_, &QLineEdit::textEdited, this, [this](const QString& text) { link_.setEmail(text.toStdString()); });
    // Return submits, just as a click on the submit control does in mouseReleaseEvent.
    connect(emailField_, &QLineEdit::returnPressed, this, [this] { link_.submitEmail(); });
    // Each link content change re-runs sync: the field's visibility and colour, the QR image, and
    // a repaint.
    link_.onChange = [this] { sync(); };
    link_.onResignEmailFocus = [this] { emailField_->clearFocus(); };
    stepObservation_ = services.viewModel.onboardingStep.observe([this](int step) { stepChanged(step); });
    stateObservation_ = services.viewModel.state.observe([this](NotchState) { sync(); });
    // Sets the field and the QR image before the first paint.
    sync();
}

// Springs progress toward 0 for step 1 or 1 for any later step. sync runs at once, so the field's
// enabled state follows the new step before the slide ends.
void OnboardingView::stepChanged(int step)
{
    animator_.animate(stepProgress_, step == 1 ? 0 : 1, S::stepSpring);
    sync();
}

// Called by the animator on each frame. The field is a separate widget, so repainting the view
// alone would leave its text at the old opacity.
void OnboardingView::stepMoved()
{
    colorEmailField();
    update();
}

// The field is a widget of its own, drawn over the view: it fades with the link step by the
// colour of its text, or text left in it would stand at full strength over step 1.
void OnboardingView::colorEmailField()
{
    // The link step's opacity at the current progress, multiplied by the link content's own email
    // text opacity. For example, 0.5 × 0.8 gives white at 0.4.
    const double stepOpacity =
        OnboardingSteps::link(services_.viewModel.onboardingStep.get(), stepProgress_.valueAt(animator_.now())).opacity;
    QPalette palette = emailField_->palette();
    palette.setColor(QPalette::Text, toQt(Color::white(link_.emailTextOpacity() * stepOpacity)));
    emailField_->setPalette(palette);
}

// Everything the layout depends on, read at animator_.now(). paintEvent and mouseReleaseEvent both
// build it, so hits land where things were drawn.
OnboardingLayoutInput OnboardingView::layoutInput() const
{
    const auto shown = link_.presentation();
    OnboardingLayoutInput input;
    input.size = {double(width()), double(height())};
    input.topPadding = topPadding_;
    input.step = services_.viewModel.onboardingStep.get();
    input.stepProgress = stepProgress_.valueAt(animator_.now());
    // A null logo leaves logoSize at its default.
    if (!services_.logo.isNull())
        input.logoSize = Size{double(services_.logo.width()), double(services_.logo.height())};
    input.hasLocationPicture = !services_.locationPicture.isNull();
    input.linkCase = shown.kind;
    input.isRetryable = shown.retryable;
    input.hasQRCode = qrImage_.has_value();
    input.isFinishing = link_.isFinishing();
    input.isSubmitted = link_.submitState() == OnboardingLinkContent::EmailSubmitState::submitted;
    input.isEmailEmpty = link_.email().empty();
    input.submitIconOpacity = link_.submitIconOpacity();
    return input;
}

void OnboardingView::sync()
{
    const int step = services_.viewModel.onboardingStep.get();
    // Hosts keep the view outside onboarding, transparent (the popover for good, the notch panel
    // while it fades out); a field left shown there would still take clicks and the keyboard.
    const bool fieldShown = link_.submitState() != OnboardingLinkContent::EmailSubmitState::submitted
                            && services_.viewModel.state.get() == NotchState::onboarding;
    emailField_->setVisible(fieldShown);
    emailField_->setEnabled(fieldShown && step != 1 && !link_.isFinishing());
    colorEmailField();
    // The image is rebuilt only when a URL is present and differs from the last one. A URL that
    // goes away keeps the last image.
    if (link_.qrUrl() && link_.qrUrl() != qrImageUrl_) {
        qrImageUrl_ = link_.qrUrl();
        // Drawn white on the dark panel: inverted once here, not on every frame. A URL that
        // makes no code (empty, or too long for one) leaves the empty tile.
        qrImage_ = makeQRCodeImage(*qrImageUrl_);
        if (qrImage_)
            qrImage_->invertPixels();
    }
    update();
}

// The field's frame comes from the size and top padding alone, so it moves only on resize, never
// with the step slide.
void OnboardingView::resizeEvent(QResizeEvent* event)
{
    PanelContentView::resizeEvent(event);
    const Size size{double(width()), double(height())};
    emailField_->setGeometry(toQtPixels(layoutOnboardingHitAreas(size, topPadding_, services_.measurer).emailField));
}

void OnboardingView::drawText(QPainter& painter, const OnboardingText& text) const
{
    painter.setFont(services_.measurer.font(text.style));
    painter.setPen(toQt(text.color));
    // Word wrap is added to the alignment flags only for wrapping texts.
    painter.drawText(toQt(text.frame), int(toQt(text.alignment)) | (text.wraps ? Qt::TextWordWrap : 0),
                     QString::fromStdString(text.text));
}

// The layout is recomputed on every paint. The spinner counts as drawn only if the layout has one,
// the link step is visible at all, and the model is in onboarding.
void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OnboardingLayout layout = layoutOnboarding(layoutInput(), services_.measurer);
    spinner_.setDrawn(layout.link.spinner && layout.link.opacity > 0
                      && services_.viewModel.state.get() == NotchState::onboarding);

    // The header does not slide or fade.
    if (layout.logo)
        painter.drawImage(toQt(*layout.logo), tintedLogo_);
    drawText(painter, layout.counter);

    // Each step sets its own opacity and translation. save and restore keep one step's settings
    // from reaching the other.
    painter.save();
    paintLocationStep(painter, layout.location);
    painter.restore();
    painter.save();
    paintLinkStep(painter, layout.link, layout.emailRow);
    painter.restore();
}

void OnboardingView::paintLocationStep(QPainter& painter, const OnboardingLocationStepLayout& step) const
{
    // A step faded to nothing draws nothing, including its buttons.
    if (step.opacity <= 0)
        return;
    painter.setOpacity(step.opacity);
    painter.save();
    // Only the message part slides; the allow and don't allow buttons stay in place.
    painter.translate(step.messageOffsetX, 0);
    for (const OnboardingText& line : step.title)
        drawText(painter, line);
    drawText(painter, step.prompt);
    if (step.picture) {
        // The picture fades on top of the step, so 0.5 × 0.6 draws it at 0.3.
        painter.setOpacity(step.opacity * step.pictureOpacity);
        painter.drawImage(toQt(*step.picture), services_.locationPicture);
    }
    // This drops the slide and the picture's opacity and leaves the step's opacity for the
    // buttons.
    painter.restore();
    QPainterPath capsule;
    // Radii of half the height round both ends fully into a capsule.
    capsule.addRoundedRect(toQt(step.allowCapsule), step.allowCapsule.height / 2, step.allowCapsule.height / 2);
    painter.fillPath(capsule, toQt(step.allowFill));
    drawText(painter, step.allow);
    drawText(painter, step.dontAllow);
}

void OnboardingView::paintLinkStep(QPainter& painter, const OnboardingLinkStepLayout& step,
                                   const OnboardingEmailRowLayout& emailRow) const
{
    if (step.opacity <= 0)
        return;
    painter.setOpacity(step.opacity);
    painter.save();
    painter.translate(step.offsetX, 0);
    for (const OnboardingText& line : step.title)
        drawText(painter, line);
    drawText(painter, step.prompt);
    drawText(painter, step.note);
    // The code image is drawn without smoothing so its modules stay sharp when scaled to the tile.
    // Without an image, a rounded tile stands in, with the spinner if the layout gives one.
    if (step.showsQRCode && qrImage_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(toQt(step.qrTile), *qrImage_);
    } else {
        QPainterPath tile;
        tile.addRoundedRect(toQt(step.qrTile), S::qrTileCornerRadius, S::qrTileCornerRadius);
        painter.fillPath(tile, toQt(step.tileFill));
        if (step.spinner)
            spinner_.paint(painter, toQt(*step.spinner), step.spinnerColor);
    }
    if (step.status)
        drawText(painter, *step.status);
    if (step.retry)
        drawText(painter, *step.retry);
    painter.restore();

    // The email row is drawn after the restore, unslid, so it lines up with the field, which
    // resizeEvent places without any offset.
    drawText(painter, emailRow.invitation);
    if (emailRow.fieldText)
        drawText(painter, *emailRow.fieldText);
    drawText(painter, emailRow.submit);
    painter.fillRect(toQt(emailRow.underline), toQt(emailRow.underlineColor));
}

void OnboardingView::mouseReleaseEvent(QMouseEvent* event)
{
    // Outside onboarding the hosts keep the view transparent, so clicks on it are ignored.
    if (services_.viewModel.state.get() != NotchState::onboarding)
        return;
    const QPointF at = event->position();
    const OnboardingLayoutInput input = layoutInput();
    const auto control = onboardingControlAt(input, layoutOnboardingHitAreas(input.size, topPadding_, services_.measurer),
                                             {at.x(), at.y()});
    if (!control)
        return;
    switch (*control) {
    case OnboardingControl::allow:
        location_.allow();
        break;
    case OnboardingControl::dontAllow:
        location_.deny();
        break;
    case OnboardingControl::retry:
        link_.retryPairing();
        break;
    case OnboardingControl::submit:
        link_.submitEmail();
        break;
    }
}

}  // namespace zelmor
