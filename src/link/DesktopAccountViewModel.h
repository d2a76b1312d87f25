#pragma once

#include "api/PrayerPreferenceSchemas.h"
#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ObservedField.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "async/TaskScope.h"
#include "core/Analytics.h"
#include "link/DesktopAccountProviding.h"
#include "link/DesktopAccountStatus.h"
#include "link/DesktopLinkClientProviding.h"
#include "link/DesktopRealtimeProviding.h"
#include "platform/settings/UserDefaults.h"
#include "settings/SettingsStore.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The key of the download-link address the server has not yet taken or refused.
inline constexpr std::string_view pendingDownloadEmailKey = "desktopLink.pendingDownloadEmail";

// The one state holder of the link between this computer and the user's phone account: its status,
// pairing sessions, the two-way sync of the prayer settings, sign-out and the download-link e-mail.
// It reaches the server only through the link client and follows live changes through the realtime
// session.
//
// Main thread only. The model is shared; its tasks hold it weakly, re-locked after every
// suspension, and do nothing once it is gone (only the pairing re-creation keeps it alive until it
// ends). There are no locks: counters noted before each request and compared after it decide
// whether an answer, or a failure, still applies. Dates are seconds since the Unix epoch.
//
// The public `Observed` fields are for reading and observing; outside code writes only the two
// callbacks, and `generation` through raiseGeneration().
class DesktopAccountViewModel final : public DesktopAccountProviding,
                                      public std::enable_shared_from_this<DesktopAccountViewModel> {
public:
    using AnonymousIdSource = std::function<std::optional<std::string>()>;
    // Records the address with the analytics user; true when that reset the analytics identity.
    using EmailIdentifier = std::function<bool(std::string email)>;

    // What the model works through, the first five in the order the link's documents give them.
    // All outlive the model; `realtime` may be null, and then no realtime task is ever started.
    struct Services {
        std::shared_ptr<DesktopLinkClientProviding> client;
        SettingsStore& settings;
        std::shared_ptr<DesktopRealtimeProviding> realtime;
        AnonymousIdSource currentAnalyticsId;
        EmailIdentifier identifyEmail;
        Executor& executor;
        const WallClock& wallClock;
        UserDefaults& defaults;  // holds the pending download-link address
        Analytics& analytics;
    };

    // `starting`, not busy, no message, never synced; both callbacks absent.
    static std::shared_ptr<DesktopAccountViewModel> create(const Services& services);
    DesktopAccountViewModel(const DesktopAccountViewModel&) = delete;
    DesktopAccountViewModel& operator=(const DesktopAccountViewModel&) = delete;

    // Registers the device, sends a pending download e-mail and refreshes the status, as one busy
    // operation; then makes sure the realtime task runs. Never throws.
    Task<void> start();
    // Makes every answer under way stale and cancels the realtime, pairing-expiry and upload tasks.
    // Status, message, flags and the pending upload stay as they are.
    void stop();
    // Cancels the realtime task and runs the session anew once the old run has ended.
    void restartRealtime();
    // Starts the realtime task unless one exists (ended or not) or there is no realtime session.
    void ensureRealtimeTask();

    // Reads the link status and applies it; only the latest refresh applies its answer, and nothing
    // applies after stop() or a sign-out began. Throws the link's failure; a failure that comes when
    // the answer would have been dropped ends the refresh quietly.
    Task<void> refreshStatus(StatusRefreshOptions options) override;
    // One refresh loop at a time: requests made while it runs cause one more pass; failures and a
    // pending upload repeat it after 1, 2, 4, 8, 16 and then every 30 seconds. Never throws.
    Task<void> requestRealtimeRefresh();

    // Opens a pairing session as a busy operation and shows it, unless stop(), a sign-out, another
    // start or cancelPairing() came first. Never throws.
    Task<void> startPairing();
    // Drops a session still being requested, stops the expiry; an open session becomes `signedOut`.
    void cancelPairing();

    // While linked, takes the current prayer settings as the upload to make and starts the upload
    // task unless one exists; otherwise does nothing.
    void queuePreferenceSync() override;

    // Signs this computer out on the server as a busy operation, then drops the link's local state.
    // Never throws.
    Task<void> signOut() override;
    // Records the address with the analytics user and keeps it for sendPendingDownloadEmail(); a
    // shown pairing session is made anew when that reset the analytics identity.
    void submitDownloadEmail(std::string email);
    // Asks the server to mail the download link to the kept address. True when nothing was kept or
    // the server took it. The address is forgotten once taken or refused (a 4xx other than 429), and
    // only when it is still the one sent. Never throws; changes neither status nor message.
    Task<bool> sendPendingDownloadEmail();

    bool isLinked() const override { return status->isLinked(); }
    void raiseGeneration() override { generation.set(generation.get() + 1); }

    // Read and observed outside; only the model writes them.
    template <class T>
    using Field = ObservedField<DesktopAccountViewModel, T>;

    Field<DesktopAccountStatus> status;
    Field<bool> isBusy;  // one flag: the first of overlapping busy operations to end clears it
    Field<std::optional<std::string>> errorMessage;
    Field<std::optional<double>> lastSyncedAt;  // when the account's settings were last written
    // Staleness of the whole link: raised by stop(), by a sign-out as it begins and as it succeeds,
    // and by the notch model before it signs out.
    Field<std::int64_t> generation;

    // Called after the account's prayer settings were written into the settings.
    std::function<void()> onRemotePreferencesApplied;
    // Called after most status changes; not when a pairing session is shown.
    std::function<void()> onStatusChanged;

private:
    using Weak = std::weak_ptr<DesktopAccountViewModel>;
    using PreferenceRequest = Components::Schemas::UpdateDesktopPrayerPreferencesRequest;

    explicit DesktopAccountViewModel(const Services& services);

    struct BusyOptions {
        // A failure after another pairing start or a cancel is stale too.
        bool watchPairing = false;
    };
    static Task<void> runBusy(Weak weak, Task<void> work, BusyOptions options);
    static Task<void> start(Weak weak);
    static Task<void> startWork(Weak weak);
    static Task<void> runRealtime(Weak weak, std::shared_ptr<DesktopRealtimeProviding> realtime,
                                  TaskHandle<void> previous);
    static Task<void> refreshStatus(Weak weak, StatusRefreshOptions options);
    static Task<void> requestRealtimeRefresh(Weak weak);

    static Task<void> startPairing(Weak weak);
    static Task<void> pairingWork(Weak weak, std::int64_t notedGeneration, std::int64_t notedPairingGeneration);
    void schedulePairingExpiry(DesktopPairing session);
    static Task<void> expirePairing(Weak weak, DesktopPairing session);

    static Task<void> uploadPreferences(Weak weak, std::int64_t taskID);
    static Task<void> syncPreferences(Weak weak);
    static Task<void> applyRemotePreferences(Weak weak, DesktopPrayerPreferences preferences);
    void writeServerPreferences(const DesktopPrayerPreferences& preferences);

    static Task<void> signOut(Weak weak);
    static Task<void> signOutWork(Weak weak);
    static Task<void> recreatePairingSession(std::shared_ptr<DesktopAccountViewModel> self);
    static Task<bool> sendPendingDownloadEmail(Weak weak);
    void forgetDownloadEmail(const std::string& sent);

    void setStatus(DesktopAccountStatus next, bool announce);
    static void cancelTask(TaskHandle<void>& task);

    std::shared_ptr<DesktopLinkClientProviding> client_;
    SettingsStore& settings_;
    std::shared_ptr<DesktopRealtimeProviding> realtime_;
    AnonymousIdSource currentAnalyticsId_;
    EmailIdentifier identifyEmail_;
    Executor& executor_;
    const WallClock& wallClock_;
    UserDefaults& defaults_;
    Analytics& analytics_;

    TaskHandle<void> realtimeTask_;
    TaskHandle<void> pairingExpiryTask_;
    std::int64_t pairingGeneration_ = 0;
    std::int64_t refreshRequestID_ = 0;
    bool realtimeRefreshRunning_ = false;
    bool realtimeRefreshPending_ = false;
    std::int64_t preferenceRevision_ = 0;
    bool preferenceSyncRunning_ = false;
    TaskHandle<void> preferenceSyncTask_;
    std::int64_t preferenceSyncTaskID_ = 0;
    std::optional<PreferenceRequest> pendingPreferenceRequest_;
    // The realtime, pairing-expiry and upload tasks: a connection or a sleep must not outlive the
    // model that wanted it. Last, so the tasks are cancelled before anything they use goes.
    TaskScope tasks_;
};

}  // namespace zelmor
