#pragma once

// Doubles and a fixture for the account model: a link client whose every call waits for the test
// to answer or fail it (in any order), a realtime session the test drives, and the real settings,
// analytics wrapper and defaults in memory.
#include "api/ClientError.h"
#include "api/DesktopLinkAPIError.h"
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "core/Analytics.h"
#include "link/DesktopAccountViewModel.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/RecordingAnalyticsClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor::test {

struct Unit {};

// The calls of one operation, each waiting until the test answers it. A cancelled caller gets
// CancellationError, as an aborted request does, unless `abortOnCancel` is off (a request that runs
// on and is answered later). `autoAnswer` answers every call at once instead.
template <class T>
class ScriptedCalls {
public:
    Task<T> next()
    {
        ++made;
        if (autoAnswer)
            co_return *autoAnswer;
        // Only calls_ owns the call: the waiting frame must not, or the two would keep each other.
        calls_.push_back(std::make_shared<Call>());
        calls_.back()->abortOnCancel = abortOnCancel;
        co_return co_await suspendUntil<T>([weak = std::weak_ptr<Call>(calls_.back())](Completion<T> completion) {
            weak.lock()->completion.emplace(completion);
            completion.onCancel([weak] {
                if (const auto cancelled = weak.lock(); cancelled && cancelled->abortOnCancel)
                    cancelled->finish(std::make_exception_ptr(CancellationError()));
            });
        });
    }

    // Calls made, answered at once or not.
    int made = 0;
    std::optional<T> autoAnswer;
    bool abortOnCancel = true;

    // The waiting calls, in the order they were made; answered ones count too.
    std::size_t size() const { return calls_.size(); }
    bool isOpen(std::size_t i) const { return calls_.at(i)->completion.has_value(); }
    void answer(std::size_t i, T value) { calls_.at(i)->finish(std::move(value)); }
    void fail(std::size_t i, std::exception_ptr error) { calls_.at(i)->finish(std::move(error)); }
    void answerLast(T value) { answer(size() - 1, std::move(value)); }
    // The server never answers: the waiting callers are released without resuming.
    void abandon() { calls_.clear(); }
    void failLast(std::exception_ptr error) { fail(size() - 1, std::move(error)); }
    bool isLastOpen() const { return !calls_.empty() && isOpen(size() - 1); }

private:
    struct Call {
        std::optional<Completion<T>> completion;
        bool abortOnCancel = true;
        void finish(T value)
        {
            auto c = std::exchange(completion, std::nullopt);
            if (!c)
                throw std::logic_error("the call was already answered");
            c->resolve(std::move(value));
        }
        void finish(std::exception_ptr error)
        {
            if (auto c = std::exchange(completion, std::nullopt))
                c->reject(std::move(error));
        }
    };
    std::vector<std::shared_ptr<Call>> calls_;
};

class ScriptedLinkClient final : public DesktopLinkClientProviding {
public:
    ScriptedLinkClient() { registrations.autoAnswer = "device-1"; }

    Task<std::string> registerDevice() override { return registrations.next(); }
    Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() override
    {
        throw std::logic_error("the account model never asks for the copy");
    }
    Task<DesktopPairing> createPairingSession(std::optional<std::string> analyticsDistinctId) override
    {
        pairingIds.push_back(std::move(analyticsDistinctId));
        return pairings.next();
    }
    Task<DesktopStatusSnapshot> getStatus() override { return statuses.next(); }
    Task<DesktopPrayerPreferences> updateDesktopPrayerPreferences(
        Components::Schemas::UpdateDesktopPrayerPreferencesRequest request) override
    {
        uploads.push_back(std::move(request));
        return updates.next();
    }
    Task<void> signOutDevice() override { co_await signOuts.next(); }
    Task<void> requestDownloadLink(std::string email) override
    {
        emails.push_back(email);
        co_await downloadLinks.next();
    }

    // A suspended caller holds the client and the client its call: break that cycle at the end.
    void abandonCalls()
    {
        registrations.abandon();
        pairings.abandon();
        statuses.abandon();
        updates.abandon();
        signOuts.abandon();
        downloadLinks.abandon();
    }

    ScriptedCalls<std::string> registrations;
    ScriptedCalls<DesktopPairing> pairings;
    ScriptedCalls<DesktopStatusSnapshot> statuses;
    ScriptedCalls<DesktopPrayerPreferences> updates;
    ScriptedCalls<Unit> signOuts;
    ScriptedCalls<Unit> downloadLinks;

    std::vector<std::optional<std::string>> pairingIds;
    std::vector<Components::Schemas::UpdateDesktopPrayerPreferencesRequest> uploads;
    std::vector<std::string> emails;
};

// A realtime session that waits for the test's events and ends when its task is cancelled (or, with
// `endsWhenCancelled` off, only when the test ends it).
class ScriptedRealtime final : public DesktopRealtimeProviding {
public:
    Task<void> run(RealtimeEventHandler onEvent) override
    {
        ++started;
        ++running;
        maxRunning = std::max(maxRunning, running);
        for (;;) {
            const bool event = co_await suspendUntil<bool>([this](Completion<bool> completion) {
                waiting_ = std::make_shared<Completion<bool>>(completion);
                completion.onCancel([this, weak = std::weak_ptr<Completion<bool>>(waiting_)] {
                    if (const auto waiting = weak.lock(); waiting && endsWhenCancelled)
                        waiting->resolve(false);
                });
            });
            waiting_.reset();
            if (!event)
                break;
            co_await onEvent();
        }
        --running;
        ++ended;
    }

    // A join or a broadcast; only while a run waits for one.
    void emit()
    {
        if (!waiting_)
            throw std::logic_error("no realtime run is waiting for an event");
        auto waiting = std::move(waiting_);
        waiting->resolve(true);
    }
    // Ends the waiting run as a dropped connection would.
    void end()
    {
        if (!waiting_)
            throw std::logic_error("no realtime run is waiting");
        auto waiting = std::move(waiting_);
        waiting->resolve(false);
    }
    bool isWaiting() const { return waiting_ != nullptr; }

    bool endsWhenCancelled = true;
    int started = 0;
    int running = 0;
    int maxRunning = 0;
    int ended = 0;

private:
    std::shared_ptr<Completion<bool>> waiting_;
};

inline std::exception_ptr inClientError(std::exception_ptr underlying)
{
    return std::make_exception_ptr(ClientError({}, "underlying failure", std::move(underlying)));
}

inline std::exception_ptr transportFailure()
{
    const HttpTransportError refused(HttpTransportError::Kind::cannotConnect, "refused");
    return inClientError(std::make_exception_ptr(refused));
}

inline std::exception_ptr httpStatus(int code)
{
    return std::make_exception_ptr(DesktopLinkAPIError::httpStatus(code));
}

inline const DesktopLinkedAccount amina{"account-a", "Amina", "amina@example.com", false};
inline const DesktopLinkedAccount bilal{"account-b", "Bilal", std::nullopt, true};

// The account's settings on the server: Karachi, Hanafi, 24-hour clock, Fajr +2.
inline DesktopPrayerPreferences serverPreferences(std::string method = "Karachi")
{
    DesktopPrayerPreferences preferences;
    preferences.calculationMethod = std::move(method);
    preferences.madhab = "Hanafi";
    preferences.shafaq = "General";
    preferences.use24HourClock = true;
    preferences.adjustments = PrayerAstronomy::PrayerAdjustments{2, 0, 0, 0, 0, 0};
    return preferences;
}

inline DesktopStatusSnapshot linkedAnswer(DesktopLinkedAccount account = amina,
                                          DesktopPrayerPreferences preferences = serverPreferences(),
                                          bool resetThenIdentify = false)
{
    DesktopStatusSnapshot::Linked linked{std::move(account), std::move(preferences), std::nullopt};
    if (resetThenIdentify)
        linked.identityAction = DesktopStatusSnapshot::Linked::IdentityAction::reset_then_identify;
    return {linked};
}

inline DesktopStatusSnapshot unlinkedAnswer()
{
    return {DesktopStatusSnapshot::Unlinked{}};
}

class AccountModelTest : public ::testing::Test {
public:
    AccountModelTest() { model = makeModel(realtime); }
    ~AccountModelTest() override
    {
        model.reset();
        client->abandonCalls();
    }

    std::shared_ptr<DesktopAccountViewModel> makeModel(std::shared_ptr<DesktopRealtimeProviding> session)
    {
        auto made = DesktopAccountViewModel::create({
            client,
            settings,
            std::move(session),
            [this] { return analytics.currentAnonymousAnalyticsId(); },
            [this](std::string email) { return analytics.identifyAnalyticsEmail(std::move(email)); },
            executor,
            executor,
            defaults,
            analytics,
        });
        made->onStatusChanged = [this] { ++statusChanges; };
        made->onRemotePreferencesApplied = [this] { ++preferencesApplied; };
        return made;
    }

    TaskHandle<void> begin(Task<void> task)
    {
        auto handle = spawn(executor, std::move(task));
        executor.runUntilIdle();
        return handle;
    }

    // Linked to `account` by a refresh that takes no preferences; the counters start afresh.
    void link(const DesktopLinkedAccount& account = amina)
    {
        begin(model->refreshStatus({.applyPreferences = false}));
        client->statuses.answer(client->statuses.size() - 1, linkedAnswer(account));
        executor.runUntilIdle();
        ASSERT_EQ(model->status.get(), DesktopAccountStatus::linked(account));
        statusChanges = 0;
    }

    // A pairing session open for five minutes from now.
    DesktopPairing session(std::string token = "pairing-1", double lifetime = 300) const
    {
        return {token, "https://zelmor.invalid/pair/" + token, executor.now() + lifetime};
    }

    void openPairing(const DesktopPairing& pairing)
    {
        begin(model->startPairing());
        client->pairings.answer(client->pairings.size() - 1, pairing);
        executor.runUntilIdle();
        ASSERT_EQ(model->status.get(), DesktopAccountStatus::pairing(pairing));
    }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    RecordingAnalyticsClient analyticsClient;
    Analytics analytics{analyticsClient, defaults, AppBuildIdentity{}, [] { return std::string("Desk"); },
                        [] { return std::string("Amina"); }};
    std::shared_ptr<ScriptedLinkClient> client = std::make_shared<ScriptedLinkClient>();
    std::shared_ptr<ScriptedRealtime> realtime = std::make_shared<ScriptedRealtime>();
    int statusChanges = 0;
    int preferencesApplied = 0;
    std::shared_ptr<DesktopAccountViewModel> model;
};

}  // namespace zelmor::test
