#include "OnboardingView.h"

#include "panels/OnboardingSteps.h"
#include "panels/accessory/views/AccessoryText.h"
#include "panels/accessory/views/QRCodeImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zelmor {

namespace {

constexpr double sidePadding = 24;
constexpr double bottomPadding = 20;
constexpr double headerHeight = 12;
constexpr double headerSpacing = 20;
constexpr SpringCurve stepSpring{0.3, 0.8};

constexpr TextStyle titleStyle{FontName::favoritBook, 20, -0.5};
constexpr TextStyle promptStyle{FontName::favoritBook, 14, 0};
constexpr TextStyle noteStyle{FontName::favoritRegular, 11, -0.33};
constexpr TextStyle statusStyle{FontName::favoritRegular, 11, -0.22};
constexpr TextStyle allowStyle{FontName::favoritRegular, 14, 0};
constexpr TextStyle counterStyle{FontName::favoritMonoBook, 10, 0};
const QColor green = QColor::fromRgbF(0.204f, 0.78f, 0.349f);
constexpr std::string_view locationTitle = "Allow Location";
constexpr std::string_view linkTitle = "Do you have the Zelmor iOS app?";

// The width of a step's text column beside its picture or its QR tile.
double locationTextWidth(double width)
{
    return width - 2 * sidePadding - 88 - 32;
}

double linkTextWidth(double width)
{
    return width - 2 * sidePadding - 62 - 32;
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QRectF toQt(const Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// The image's shape filled with `color`: the logo is drawn as a template.
QImage tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return {};
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&result);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(result.rect(), color);
    tint.end();
    return result;
}

// A text wrapped into `rect` at most `maxLines` lines high (0: as many as it needs).
void drawWrapped(QPainter& painter, const QtTextMeasurer& measurer, const QRectF& rect, const QString& text,
                 const TextStyle& style, const QColor& color, int flags = Qt::AlignLeft | Qt::AlignTop)
{
    painter.setFont(measurer.font(style));
    painter.setPen(color);
    painter.drawText(rect, flags | Qt::TextWordWrap, text);
}

// A step's title in at most two lines, one title line height apart from `top`: the lines
// titleOverflow counts.
void drawTitle(QPainter& painter, const QtTextMeasurer& measurer, std::string_view title, double top, double width)
{
    const double lineHeight = measurer.metrics(titleStyle).height();
    painter.setFont(measurer.font(titleStyle));
    painter.setPen(white(1));
    double y = top;
    for (const std::string& line : wrapText(measurer, title, titleStyle, width, 2)) {
        painter.drawText(QRectF(sidePadding, y, width, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(line));
        y += lineHeight;
    }
}

}  // namespace

OnboardingView::OnboardingView(const Services& services, double topPadding, QWidget* parent)
    : PanelContentView(parent),
      services_(services),
      topPadding_(topPadding),
      tintedLogo_(tinted(services.logo, white(0.6))),
      location_(services.viewModel, services.analytics),
      link_({services.viewModel, services.account, services.analytics, services.executor}),
      animator_(services.executor, [this] { update(); }),
      stepProgress_(services.viewModel.onboardingStep.get() == 1 ? 0 : 1),
      emailField_(new QLineEdit(this))
{
    emailField_->setFrame(false);
    emailField_->setFont(services.measurer.font({FontName::favoritRegular, 11, -0.22}));
    emailField_->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    emailField_->setPlaceholderText({});
    connect(emailField_, &QLineEdit::textEdited, this, [this](const QString& text) { link_.setEmail(text.toStdString()); });
    connect(emailField_, &QLineEdit::returnPressed, this, [this] { link_.submitEmail(); });
    link_.onChange = [this] { sync(); };
    link_.onResignEmailFocus = [this] { emailField_->clearFocus(); };
    stepObservation_ = services.viewModel.onboardingStep.observe([this](int step) { stepChanged(step); });
    stateObservation_ = services.viewModel.state.observe([this](NotchState) { sync(); });
    sync();
}

double OnboardingView::titleOverflow(std::string_view title, double width, const TextMeasurer& measurer)
{
    return wrapText(measurer, title, titleStyle, width, 2).size() > 1 ? measurer.metrics(titleStyle).height() : 0;
}

OnboardingHitAreas OnboardingView::hitAreas(double width, double height, double topPadding,
                                            const TextMeasurer& measurer)
{
    const double left = sidePadding;
    const double right = width - sidePadding;
    const double top = topPadding + headerHeight + headerSpacing;
    const double bottom = height - bottomPadding;
    OnboardingHitAreas areas;
    areas.allow = {left, bottom - 41, 74, 41};
    areas.dontAllow = {right - 90, bottom - 41, 90, 41};
    areas.qrTile = {right - 62, top, 62, 62};
    areas.retry = {left, top + 100 + titleOverflow(linkTitle, linkTextWidth(width), measurer), 80, 16};
    areas.submit = {right - 16, bottom - 20, 16, 16};
    areas.emailField = {left, bottom - 22, right - left - 24, 18};
    return areas;
}

void OnboardingView::stepChanged(int step)
{
    animator_.animate(stepProgress_, step == 1 ? 0 : 1, stepSpring);
    sync();
}

double OnboardingView::progress() const
{
    return stepProgress_.valueAt(animator_.now());
}

void OnboardingView::sync()
{
    const int step = services_.viewModel.onboardingStep.get();
    // Hosts keep the view in every state, transparent outside onboarding; a field left shown
    // there would still take clicks and the keyboard.
    const bool fieldShown = link_.submitState() != OnboardingLinkContent::EmailSubmitState::submitted
                            && services_.viewModel.state.get() == NotchState::onboarding;
    emailField_->setVisible(fieldShown);
    emailField_->setEnabled(fieldShown && step != 1 && !link_.isFinishing());
    QPalette palette = emailField_->palette();
    palette.setColor(QPalette::Text, white(link_.emailTextOpacity()));
    emailField_->setPalette(palette);
    if (link_.qrUrl() && link_.qrUrl() != qrImageUrl_) {
        qrImageUrl_ = link_.qrUrl();
        // Drawn white on the dark panel: inverted once here, not on every frame.
        qrImage_ = makeQRCodeImage(*qrImageUrl_);
        qrImage_->invertPixels();
    }
    update();
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    PanelContentView::resizeEvent(event);
    emailField_->setGeometry(toQt(hitAreas(width(), height(), topPadding_, services_.measurer).emailField).toRect());
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OnboardingHitAreas areas = hitAreas(width(), height(), topPadding_, services_.measurer);
    const int step = services_.viewModel.onboardingStep.get();

    // Header: the tinted logo and the step counter.
    if (!services_.logo.isNull()) {
        const double logoWidth = 10.0 * services_.logo.width() / std::max(1, services_.logo.height());
        painter.drawImage(QRectF(sidePadding, topPadding_ + 1, logoWidth, 10), tintedLogo_);
    }
    drawWrapped(painter, services_.measurer, QRectF(0, topPadding_, width() - sidePadding, headerHeight),
                QString::fromStdString(OnboardingSteps::counterText(step)), counterStyle, white(0.6),
                Qt::AlignRight | Qt::AlignVCenter);

    const double p = progress();
    const auto locationPlace = OnboardingSteps::location(step, p);
    const auto linkPlace = OnboardingSteps::link(step, p);
    painter.save();
    painter.translate(locationPlace.offsetX, 0);
    paintLocationStep(painter, areas, locationPlace.opacity);
    painter.restore();
    painter.save();
    paintLinkStep(painter, areas, linkPlace.opacity);
    painter.restore();
}

void OnboardingView::paintLocationStep(QPainter& painter, const OnboardingHitAreas& areas, double opacity)
{
    if (opacity <= 0)
        return;
    painter.setOpacity(opacity);
    const double top = areas.qrTile.y;
    const double textWidth = locationTextWidth(width());
    drawTitle(painter, services_.measurer, locationTitle, top, textWidth);
    const double promptTop = top + 36 + titleOverflow(locationTitle, textWidth, services_.measurer);
    drawWrapped(painter, services_.measurer, QRectF(sidePadding, promptTop, textWidth, 80),
                QStringLiteral("We need your location to provide you with accurate prayer times."), promptStyle, white(0.6));
    if (!services_.locationPicture.isNull()) {
        painter.setOpacity(opacity * 0.7);
        painter.drawImage(QRectF(width() - sidePadding - 88, top, 88, 88), services_.locationPicture);
        painter.setOpacity(opacity);
    }
    QPainterPath capsule;
    capsule.addRoundedRect(toQt(areas.allow), areas.allow.height / 2, areas.allow.height / 2);
    painter.fillPath(capsule, Qt::white);
    drawWrapped(painter, services_.measurer, toQt(areas.allow), QStringLiteral("Allow"), allowStyle, Qt::black,
                Qt::AlignCenter);
    drawWrapped(painter, services_.measurer, toQt(areas.dontAllow), QStringLiteral("Don't Allow"), promptStyle,
                white(0.4), Qt::AlignRight | Qt::AlignVCenter);
}

void OnboardingView::paintLinkStep(QPainter& painter, const OnboardingHitAreas& areas, double opacity)
{
    if (opacity <= 0)
        return;
    using Shown = OnboardingLinkContent::Presentation::Case;
    const int step = services_.viewModel.onboardingStep.get();
    painter.setOpacity(opacity);
    painter.save();
    painter.translate(OnboardingSteps::link(step, progress()).offsetX, 0);
    const double textWidth = linkTextWidth(width());
    drawTitle(painter, services_.measurer, linkTitle, areas.qrTile.y, textWidth);
    const double top = areas.qrTile.y + titleOverflow(linkTitle, textWidth, services_.measurer);
    drawWrapped(painter, services_.measurer, QRectF(sidePadding, top + 34, textWidth, 18),
                QStringLiteral("Scan to sync your prayer settings."), promptStyle, white(0.6));
    drawWrapped(painter, services_.measurer, QRectF(sidePadding, top + 54, textWidth, 14),
                QStringLiteral("Make sure your app is up to date."), noteStyle, white(0.4));

    if (qrImage_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(toQt(areas.qrTile), *qrImage_);
    } else {
        QPainterPath tile;
        tile.addRoundedRect(toQt(areas.qrTile), 6, 6);
        painter.fillPath(tile, white(0.08));
        if (link_.presentation().kind == Shown::generating) {
            // A small spinner's arc: the tile waits for its code.
            const QRectF tileRect = toQt(areas.qrTile);
            painter.setPen(QPen(white(0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(tileRect.center() - QPointF(7, 7), QSizeF(14, 14)), 90 * 16, -270 * 16);
        }
    }

    const auto shown = link_.presentation();
    if (shown.kind == Shown::failed) {
        const QString text = shown.retryable ? QStringLiteral("Couldn't generate a code. Check your connection.")
                                             : QStringLiteral("Couldn't set up linking on this Mac.");
        drawWrapped(painter, services_.measurer, QRectF(sidePadding, top + 70, textWidth, 30), text, statusStyle, white(0.4));
        if (shown.retryable)
            drawWrapped(painter, services_.measurer, toQt(areas.retry), QStringLiteral("Retry"),
                        statusStyle, white(0.7));
    } else if (shown.kind == Shown::linked) {
        drawWrapped(painter, services_.measurer, QRectF(sidePadding, top + 70, textWidth, 16), QStringLiteral("Synced ✓"),
                    statusStyle, green);
    }
    painter.restore();

    // The e-mail row does not slide.
    const bool finishing = link_.isFinishing();
    const double rowBottom = height() - bottomPadding;
    drawWrapped(painter, services_.measurer, QRectF(sidePadding, rowBottom - 40, 200, 14), QStringLiteral("New to Zelmor?"),
                noteStyle, white(finishing ? 0.2 : 0.4));
    const bool submitted = link_.submitState() == OnboardingLinkContent::EmailSubmitState::submitted;
    if (submitted) {
        drawWrapped(painter, services_.measurer, toQt(areas.emailField), QStringLiteral("Check your email"), statusStyle, green);
    } else if (link_.email().empty()) {
        drawWrapped(painter, services_.measurer, toQt(areas.emailField),
                    QStringLiteral("Enter your email for the download link"), statusStyle, white(finishing ? 0.2 : 0.4),
                    Qt::AlignLeft | Qt::AlignVCenter);
    }
    drawWrapped(painter, services_.measurer, toQt(areas.submit), submitted ? QStringLiteral("✓") : QStringLiteral("→"),
                {FontName::favoritRegular, 12, 0}, submitted ? green : white(link_.submitIconOpacity()), Qt::AlignCenter);
    painter.fillRect(QRectF(sidePadding, rowBottom - 0.5, width() - 2 * sidePadding, 0.5), white(finishing ? 0.2 : 0.4));
}

void OnboardingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (services_.viewModel.state.get() != NotchState::onboarding)
        return;
    const QPointF at = event->position();
    const Point point{at.x(), at.y()};
    const OnboardingHitAreas areas = hitAreas(width(), height(), topPadding_, services_.measurer);
    const int step = services_.viewModel.onboardingStep.get();
    const auto shown = link_.presentation();
    if (OnboardingSteps::location(step, 1).takesClicks) {
        if (contains(areas.allow, point))
            location_.allow();
        else if (contains(areas.dontAllow, point))
            location_.deny();
        return;
    }
    if (shown.kind == OnboardingLinkContent::Presentation::Case::failed && shown.retryable
        && contains(areas.retry, point)) {
        link_.retryPairing();
    } else if (contains(areas.submit, point) && !link_.isFinishing()) {
        link_.submitEmail();
    }
}

}  // namespace zelmor
