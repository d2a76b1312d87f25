#include "QtScreenSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <vector>

namespace zelmor {

QtScreenSource::QtScreenSource(Executor& executor)
    : executor_(executor), listeners_(std::make_shared<std::map<std::uint64_t, std::function<void()>>>())
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
        watch(screen);
        announceChange();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, [this] { announceChange(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, [this] { announceChange(); });
}

QtScreenSource::~QtScreenSource() = default;

ScreenDescription QtScreenSource::describe(const QScreen& screen)
{
    const QRect g = screen.geometry();
    return {screen.name().toStdString(), {double(g.x()), double(g.y()), double(g.width()), double(g.height())}, 0, {}, {}};
}

std::vector<ScreenDescription> QtScreenSource::screens() const
{
    std::vector<ScreenDescription> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(describe(*screen));
    return result;
}

std::optional<ScreenDescription> QtScreenSource::mainScreen() const
{
    const QWindow* focused = QGuiApplication::focusWindow();
    const QScreen* screen = focused && focused->screen() ? focused->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return describe(*screen);
}

Subscription QtScreenSource::observeChanges(std::function<void()> changed)
{
    const auto id = nextListener_++;
    listeners_->emplace(id, std::move(changed));
    return Subscription([weak = std::weak_ptr(listeners_), id] {
        if (auto listeners = weak.lock())
            listeners->erase(id);
    });
}

void QtScreenSource::watch(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { announceChange(); });
}

void QtScreenSource::announceChange()
{
    executor_.post([weak = std::weak_ptr(listeners_)] {
        auto listeners = weak.lock();
        if (!listeners)
            return;
        std::vector<std::uint64_t> ids;  // a listener may end its own or another's subscription
        for (const auto& [id, listener] : *listeners)
            ids.push_back(id);
        for (auto id : ids)
            if (auto found = listeners->find(id); found != listeners->end())
                std::function<void()>(found->second)();
    });
}

}  // namespace zelmor
