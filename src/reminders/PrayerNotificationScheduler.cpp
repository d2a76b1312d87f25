/*
 * Drives the notification centre's callback API from coroutines: each centre call is wrapped so
 * its completion handler resumes a Task once. performReschedule chains the steps: it lists and
 * removes this application's pending requests, checks permission, then builds and adds the new
 * ones. reschedule bumps a generation counter and hands the new run the previous run's handle, so
 * runs go one after another. After every suspension a run checks, via current, that it is still
 * the newest and that the scheduler still lives. The delegate callbacks post their work onto the
 * executor before answering the centre.
 */
#include "PrayerNotificationScheduler.h"

#include "async/Completion.h"
#include "core/AppLog.h"
#include "reminders/PrayerNotificationPlanning.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace zelmor {

namespace {

// Answered by willPresentNotification for every notification, whatever its identifier.
constexpr unsigned presentationWhileRunning = NotificationPresentationOption::banner |
                                              NotificationPresentationOption::list |
                                              NotificationPresentationOption::sound;

// Marks failures raised by these wrappers, so callers can catch them apart from other exceptions.
struct CenterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Wraps one completion-handler call of the centre: the task resumes once, with the first answer;
// a handler the centre releases without calling resumes it with an error instead of never.
template <class T>
class AnswerOnce {
public:
    explicit AnswerOnce(Completion<T> completion) : completion_(std::move(completion)) {}
    // Rejecting here covers a handler that is never called; under the first-answer rule above, a
    // completion that was already resolved keeps its value.
    ~AnswerOnce() { completion_.reject(std::make_exception_ptr(CenterError("the notification centre did not answer"))); }
    void operator()(T value) { completion_.resolve(std::move(value)); }  // later answers are ignored

private:
    Completion<T> completion_;
};

template <class T>
auto answerOnce(Completion<T> completion)
{
    // Shared so the centre can copy the returned handler while one AnswerOnce stays behind all the
    // copies, and its single destructor call runs when the last copy goes.
    auto once = std::make_shared<AnswerOnce<T>>(std::move(completion));
    return [once](T value) { (*once)(std::move(value)); };
}

Task<NotificationAuthorizationStatus> authorizationStatus(UserNotificationCenter* center)
{
    auto start = [center](Completion<NotificationAuthorizationStatus> completion) {
        center->getAuthorizationStatus(answerOnce(std::move(completion)));
    };
    co_return co_await suspendUntil<NotificationAuthorizationStatus>(std::move(start));
}

// Keeps only identifiers with this application's prefix, so removing them never touches other
// requests; a CenterError propagates to the caller.
Task<std::vector<std::string>> pendingPrayerNotificationIdentifiers(UserNotificationCenter* center)
{
    auto start = [center](Completion<std::vector<NotificationRequest>> completion) {
        center->getPendingRequests(answerOnce(std::move(completion)));
    };
    auto requests = co_await suspendUntil<std::vector<NotificationRequest>>(std::move(start));
    std::vector<std::string> ids;
    for (auto& request : requests) {
        if (request.identifier.starts_with(prayerNotificationIdentifierPrefix))
            ids.push_back(std::move(request.identifier));
    }
    co_return ids;
}

// The centre's error, if it reported one.
Task<std::optional<std::string>> add(UserNotificationCenter* center, NotificationRequest request)
{
    auto start = [center, &request](Completion<std::optional<std::string>> completion) {
        center->add(std::move(request), answerOnce(std::move(completion)));
    };
    try {
        // Only a CenterError becomes an error string; any other exception leaves add.
        co_return co_await suspendUntil<std::optional<std::string>>(std::move(start));
    } catch (const CenterError& error) {
        co_return std::string(error.what());
    }
}

struct AuthorizationAnswer {
    bool granted = false;
    std::optional<std::string> error;
};

Task<bool> askForAuthorization(UserNotificationCenter* center)
{
    auto start = [center](Completion<AuthorizationAnswer> completion) {
        auto answer = answerOnce(std::move(completion));
        center->requestAuthorization(NotificationAuthorizationOption::alert | NotificationAuthorizationOption::sound,
                                     [answer](bool granted, std::optional<std::string> error) mutable {
                                         answer(AuthorizationAnswer{granted, std::move(error)});
                                     });
    };
    AuthorizationAnswer answer;
    try {
        // A handler released without being called ends up as a logged error and a false answer,
        // not a hung request.
        answer = co_await suspendUntil<AuthorizationAnswer>(std::move(start));
    } catch (const CenterError& error) {
        answer.error = error.what();
    }
    if (answer.error)
        AppLog::notificationAuthorizationFailed(*answer.error);
    co_return answer.granted;
}

bool isAuthorized(NotificationAuthorizationStatus status)
{
    // Denied, not-determined and any other status count as not authorized.
    return status == NotificationAuthorizationStatus::authorized ||
           status == NotificationAuthorizationStatus::provisional;
}

}  // namespace

PrayerNotificationScheduler::PrayerNotificationScheduler(Executor& executor, UserNotificationCenter& center,
                                                         PrayerNotificationCopyStore* copyStore)
    : executor_(executor), center_(center), copyStore_(copyStore)
{
}

void PrayerNotificationScheduler::reschedule(const std::vector<DailyPrayerSchedule>& schedules,
                                             const TimeZone& timeZone,
                                             const PrayerNotificationPreferences& preferences, bool use24HourClock,
                                             double now)
{
    // The new generation makes every earlier run stop at its next check of current.
    const auto generation = ++generation_;
    // std::exchange empties lastRun_ before the new run's handle is stored, and the new run gets
    // the old handle to await.
    lastRun_ = spawn(executor_, performReschedule(weak_from_this(), std::exchange(lastRun_, {}), generation,
                                                  Plan{schedules, timeZone, preferences, use24HourClock, now}));
}

Task<> PrayerNotificationScheduler::performReschedule(std::weak_ptr<PrayerNotificationScheduler> self,
                                                      TaskHandle<> previous, std::uint64_t generation, Plan plan)
{
    if (previous) {
        try {
            // Waiting here keeps two runs from removing and adding requests at the same time.
            co_await previous;
        } catch (...) {
            // its failure is its own; this run starts afresh
        }
        previous = {};  // no chain of finished runs kept alive
    }
    auto scheduler = current(self, generation);
    if (!scheduler)
        co_return;
    UserNotificationCenter* center = &scheduler->center_;
    // The strong reference is dropped before each suspension so that a pending run does not keep
    // the scheduler alive; only the centre pointer is carried on.
    scheduler.reset();

    std::vector<std::string> ids;
    try {
        ids = co_await pendingPrayerNotificationIdentifiers(center);
    } catch (const CenterError&) {
        co_return;  // without the list, adding could leave switched-off requests behind
    }
    if (!current(self, generation))
        co_return;
    // Removal happens before the master switch is checked, so turning notifications off clears the
    // pending ones.
    if (!ids.empty())
        center->removePendingRequests(ids);
    if (!plan.preferences.masterEnabled)
        co_return;

    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::notDetermined;
    try {
        // A failed status query leaves notDetermined, which isAuthorized rejects, so nothing is
        // added.
        status = co_await authorizationStatus(center);
    } catch (const CenterError&) {
    }
    scheduler = current(self, generation);
    if (!scheduler || !isAuthorized(status))
        co_return;
    // The cached copy is read now, after the waits, so a copy stored in the meantime is used.
    const auto requests = buildNotificationRequests(plan.schedules, plan.timeZone, plan.preferences,
                                                    plan.use24HourClock, scheduler->cachedCopy(), plan.now);
    scheduler.reset();

    for (const auto& request : requests) {
        const auto error = co_await add(center, {request.identifier, request.title, request.body, request.triggerDate});
        if (error)
            AppLog::notificationScheduleFailed(request.identifier, *error);
        // Checked after each add so that a newer call stops this run between requests; requests
        // already added stay until the newer run removes them.
        if (!current(self, generation))
            co_return;
    }
    // The count is of requests built, including any whose add reported an error.
    AppLog::notificationsScheduled(static_cast<std::int64_t>(requests.size()));
}

std::shared_ptr<PrayerNotificationScheduler> PrayerNotificationScheduler::current(
    const std::weak_ptr<PrayerNotificationScheduler>& self, std::uint64_t generation)
{
    auto scheduler = self.lock();
    if (!scheduler || scheduler->generation_ != generation)
        return nullptr;
    return scheduler;
}

std::optional<PrayerNotificationCopyPayload> PrayerNotificationScheduler::cachedCopy() const
{
    if (!copyStore_)
        return std::nullopt;
    return copyStore_->settings().cachedPrayerNotificationCopy();
}

Task<bool> PrayerNotificationScheduler::requestAuthorization()
{
    // Without a callback the step is skipped and permission is still asked.
    if (onActivateApplication)
        onActivateApplication();
    return askForAuthorization(&center_);
}

void PrayerNotificationScheduler::willPresentNotification(const NotificationRequest&,
                                                          std::function<void(unsigned options)> completionHandler)
{
    // The handler is called on a later turn of the executor, not within this call.
    executor_.post([completionHandler = std::move(completionHandler)] { completionHandler(presentationWhileRunning); });
}

void PrayerNotificationScheduler::didReceiveNotificationResponse(const NotificationResponse& response,
                                                                 std::function<void()> completionHandler)
{
    executor_.post([self = weak_from_this(), identifier = response.requestIdentifier,
                    completionHandler = std::move(completionHandler)] {
        auto scheduler = self.lock();
        // A click on another identifier, or one that arrives after the scheduler is gone, opens
        // nothing; the completion handler is still called either way.
        if (scheduler && identifier.starts_with(prayerNotificationIdentifierPrefix) && scheduler->onOpenPanel)
            scheduler->onOpenPanel();
        completionHandler();
    });
}

}  // namespace zelmor
