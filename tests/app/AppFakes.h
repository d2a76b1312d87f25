/*
 * Test doubles for the desktop app's platform services, presentations, account model and updater.
 * Each fake that takes a Journal appends a short fixed text for every call it records, so one
 * vector shows the order of side effects across all fakes. The fakes hold only a reference to that
 * journal, which must outlive them. The other fakes answer at once with fixed results. Some expose
 * public fields that a test sets beforehand, such as the screen list, login-item errors, tray
 * availability and the staff flag. Others are read afterwards, such as the requested URLs and
 * stored callbacks.
 */
#pragma once

#include "AppComponents.h"
#include "PresentationFactory.h"
#include "async/Listeners.h"
#include "platform/desktop/AppHost.h"
#include "platform/desktop/ScreenSource.h"
#include "platform/http/HttpTransport.h"
#include "platform/login/LoginItemService.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/updates/UpdaterWindows.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor::apptest {

// What every fake was asked, in one list, in order.
using Journal = std::vector<std::string>;

// Any policy other than accessory is journaled as "regular policy".
class JournalAppHost final : public AppHost {
public:
    explicit JournalAppHost(Journal& journal) : journal_(journal) {}
    void activate() override { journal_.push_back("activate"); }
    void setActivationPolicy(ActivationPolicy policy) override
    {
        journal_.push_back(policy == ActivationPolicy::accessory ? "accessory policy" : "regular policy");
    }
    void terminate() override { journal_.push_back("terminate"); }

private:
    Journal& journal_;
};

// An application without windows of its own.
class NoUpdaterWindows final : public UpdaterWindows {
public:
    // The observer is dropped at once, so nothing observed through this fake ever fires.
    std::vector<std::unique_ptr<Window>> windows() const override { return {}; }
    Subscription observeWindowChanges(std::function<void()>) override { return {}; }
};

// Serves screens from the public list; a test calls the stored changed callback to simulate a
// display change.
class FakeScreenSource final : public ScreenSource {
public:
    explicit FakeScreenSource(Journal& journal) : journal_(journal) {}
    std::vector<ScreenDescription> screens() const override { return list; }
    std::optional<ScreenDescription> mainScreen() const override
    {
        // The main screen is the first in the list, or none when the list is empty.
        return list.empty() ? std::nullopt : std::optional(list.front());
    }
    Subscription observeChanges(std::function<void()> changed) override
    {
        journal_.push_back("observe screens");
        // Only the latest observer is kept; a second observeChanges replaces the first.
        this->changed = std::move(changed);
        // The closure captures this, so the subscription must not outlive the fake; when run it
        // journals and clears the callback, letting a test see that observation stopped.
        return Subscription([this] {
            journal_.push_back("stop observing screens");
            this->changed = nullptr;
        });
    }

    std::vector<ScreenDescription> list;
    std::function<void()> changed;

private:
    Journal& journal_;
};

// The reported status is the public current field; setting registerError or unregisterError makes
// the matching call fail with that message.
class FakeLoginItems final : public LoginItemService {
public:
    explicit FakeLoginItems(Journal& journal) : journal_(journal) {}
    Status status() const override { return current; }
    void registerService() override
    {
        journal_.push_back("register login item");
        // A registration failure throws after the call is journaled and leaves current unchanged.
        if (registerError)
            throw LoginItemError(*registerError);
        current = Status::enabled;
    }
    void unregisterService(std::function<void(std::optional<LoginItemError>)> completion) override
    {
        journal_.push_back("unregister login item");
        // Unregistration reports failure through the completion instead of throwing, leaving
        // current as it was; the completion runs synchronously on both paths.
        if (unregisterError)
            return completion(LoginItemError(*unregisterError));
        current = Status::notRegistered;
        completion(std::nullopt);
    }

    Status current = Status::notRegistered;
    std::optional<std::string> registerError;
    std::optional<std::string> unregisterError;

private:
    Journal& journal_;
};

// Grants at once and keeps nothing pending.
class FakeNotificationCenter final : public UserNotificationCenter {
public:
    explicit FakeNotificationCenter(Journal& journal) : journal_(journal) {}
    void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override
    {
        completion(NotificationAuthorizationStatus::authorized);
    }
    void requestAuthorization(unsigned, std::function<void(bool, std::optional<std::string>)> completion) override
    {
        completion(true, std::nullopt);
    }
    void getPendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override
    {
        completion({});
    }
    // Adding completes without error and stores nothing, which is why getPendingRequests can
    // always answer with an empty list.
    void add(NotificationRequest, ErrorCompletion completion) override { completion(std::nullopt); }
    void removePendingRequests(const std::vector<std::string>&) override {}
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) override
    {
        journal_.push_back("notification delegate");
        // Kept weakly as the interface hands it over; a test locks the public field to reach the
        // delegate, and it empties once its owner releases it.
        this->delegate = std::move(delegate);
    }

    std::weak_ptr<UserNotificationCenterDelegate> delegate;

private:
    Journal& journal_;
};

// Every request fails as the server would when it is down; the paths are kept.
class FailingHttpTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        // Each URL is recorded before answering 503 with empty headers and body, so callers see an
        // error status and not an exception.
        urls.push_back(request.url);
        co_return HttpResponse{503, {}, std::string()};
    }
    std::vector<std::string> urls;
};

class FakeNotchPresentation final : public NotchPresentation {
public:
    explicit FakeNotchPresentation(Journal& journal) : journal_(journal) {}
    void show() override { journal_.push_back("show notch"); }
    void teardown() override { journal_.push_back("tear down notch"); }
    // The level is journaled as a number, for example 25 gives "notch level 25".
    void setWindowLevel(int level) override { journal_.push_back("notch level " + std::to_string(level)); }

private:
    Journal& journal_;
};

class FakeMenuBarPresentation final : public MenuBarPresentation {
public:
    // popoverShown refers to the factory's field, so changing that field changes what every menu
    // bar the factory made reports.
    FakeMenuBarPresentation(Journal& journal, bool& popoverShown) : journal_(journal), popoverShown_(popoverShown) {}
    void teardown() override { journal_.push_back("tear down menu bar"); }
    bool isPopoverShown() const override { return popoverShown_; }
    // Showing only journals; isPopoverShown changes only when a test sets the shared flag.
    void showPopover() override { journal_.push_back("show popover"); }

private:
    Journal& journal_;
    bool& popoverShown_;
};

class FakeAccessoryWindows final : public AccessoryWindows {
public:
    explicit FakeAccessoryWindows(Journal& journal) : journal_(journal) {}
    void showLocationWindow() override { journal_.push_back("location window"); }
    void showAboutWindow() override { journal_.push_back("about window"); }
    void showAdjustmentsWindow() override { journal_.push_back("adjustments window"); }
    void showDesktopPairingWindow() override { journal_.push_back("pairing window"); }
    void showDebugWindow() override { journal_.push_back("debug window"); }
    void closeAllWindows() override { journal_.push_back("close windows"); }

private:
    Journal& journal_;
};

class FakePresentationFactory final : public PresentationFactory {
public:
    explicit FakePresentationFactory(Journal& journal) : journal_(journal) {}
    bool isMenuBarAvailable() const override { return trayAvailable; }
    Subscription observeMenuBarAvailability(std::function<void()> changed) override
    {
        // Observers go into trayHostObservers, which setTrayAvailable calls after updating the
        // flag.
        return trayHostObservers.add(std::move(changed));
    }
    // A tray host appears or goes away, as the desktop's watcher or tray selection tells.
    void setTrayAvailable(bool available)
    {
        // The flag is set before notifying, so observers that read isMenuBarAvailable see the new
        // value.
        trayAvailable = available;
        trayHostObservers.call();
    }
    std::unique_ptr<NotchPresentation> makeNotchPresentation(NotchViewModel&) override
    {
        journal_.push_back("make notch");
        return std::make_unique<FakeNotchPresentation>(journal_);
    }
    std::unique_ptr<MenuBarPresentation> makeMenuBarPresentation(NotchViewModel&) override
    {
        journal_.push_back("make menu bar");
        return std::make_unique<FakeMenuBarPresentation>(journal_, popoverShown);
    }
    std::unique_ptr<AccessoryWindows> makeAccessoryWindows(NotchViewModel&, SettingsStore&,
                                                          DesktopAccountProviding* account,
                                                          LocationProviding&) override
    {
        // The entry tells whether the windows got an account, so a test can check that
        // account-dependent windows were given one.
        journal_.push_back(account ? "make windows with account" : "make windows");
        return std::make_unique<FakeAccessoryWindows>(journal_);
    }

    bool trayAvailable = false;
    bool popoverShown = false;
    Listeners<> trayHostObservers;

private:
    Journal& journal_;
};

// Never linked, with every asynchronous operation finishing immediately; only start, stop and
// restartRealtime are journaled, and staff decides canUseDebugTools.
class FakeAccountModel final : public AppAccountModel {
public:
    explicit FakeAccountModel(Journal& journal) : journal_(journal) {}
    bool isLinked() const override { return false; }
    void raiseGeneration() override {}
    void queuePreferenceSync() override {}
    Task<void> signOut() override { co_return; }
    Task<void> refreshStatus(StatusRefreshOptions) override { co_return; }
    bool canUseDebugTools() const override { return staff; }
    Task<void> start() override
    {
        journal_.push_back("account start");
        co_return;
    }
    void stop() override { journal_.push_back("account stop"); }
    void restartRealtime() override { journal_.push_back("restart realtime"); }

    bool staff = false;

private:
    Journal& journal_;
};

// Never reports a session in progress; quiet and user checks are journaled under different texts
// so a test can tell which one was made.
class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(Journal& journal) : journal_(journal) {}
    bool sessionInProgress() const override { return false; }
    void checkForUpdateInformation() override { journal_.push_back("quiet check"); }
    void checkForUpdates() override { journal_.push_back("user check"); }

private:
    Journal& journal_;
};

}  // namespace zelmor::apptest
