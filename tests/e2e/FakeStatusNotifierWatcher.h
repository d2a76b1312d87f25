#pragma once

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace zelmor::e2e {

// Where a tray item answers on the bus: its connection's service and its object path.
struct StatusNotifierItemAddress {
    QString service;
    QString path;

    friend bool operator==(const StatusNotifierItemAddress&, const StatusNotifierItemAddress&) = default;
};

// An item's tooltip as a host reads it: a title and a text under it.
struct StatusNotifierToolTip {
    QString title;
    QString text;
};

// A desktop's tray host as applications see it on a session bus: org.kde.StatusNotifierWatcher,
// saying whether a host is registered and keeping the items registered with it, and the host's side of
// an item (its tooltip, a click). It serves calls on a thread of its own, so it answers while the
// test waits, grabs or reads, from the moment the constructor returns. Owned and used by one test
// thread.
class FakeStatusNotifierWatcher {
public:
    // Owns the watcher's name on the bus at `busAddress`. Without a host, applications find no
    // tray to show an item in.
    explicit FakeStatusNotifierWatcher(const QString& busAddress, bool hostRegistered = true);
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // Whether the name is ours and the watcher's object is registered.
    bool isServing() const { return serving_; }
    // The items registered so far, in order.
    std::vector<StatusNotifierItemAddress> registeredItems() const;

    // The item's ToolTip property; none when it could not be read.
    std::optional<StatusNotifierToolTip> toolTip(const StatusNotifierItemAddress& item) const;
    // Calls the item's Activate, as a host does for a primary click at (x, y); false when the
    // call failed.
    bool activate(const StatusNotifierItemAddress& item, int x, int y) const;

    class Object;  // the served object, in FakeStatusNotifierWatcher.cpp

private:
    QString connectionName_;
    QDBusConnection connection_;
    QThread thread_;
    std::unique_ptr<Object> object_;
    bool serving_ = false;
};

}  // namespace zelmor::e2e
