#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace zelmor::testing {

// The desktop's prompter as gnome-keyring calls it to ask the user, on a test's bus: every prompt
// it is asked to begin is counted and refused at once, as a user pressing Cancel would.
class RefusingPrompter final : public QDBusVirtualObject {
public:
    explicit RefusingPrompter(QDBusConnection bus) : bus_(std::move(bus))
    {
        bus_.registerVirtualObject(path, this, QDBusConnection::SubPath);
        for (const char* name : names)
            bus_.registerService(name);
    }
    ~RefusingPrompter() override
    {
        for (const char* name : names)
            bus_.unregisterService(name);
        bus_.unregisterObject(path, QDBusConnection::UnregisterTree);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("BeginPrompting"))
            ++begun;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, "cancelled"));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    int begun = 0;

private:
    static constexpr const char* path = "/org/gnome/keyring/Prompter";
    static constexpr const char* names[] = {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"};
    QDBusConnection bus_;
};

}  // namespace zelmor::testing
