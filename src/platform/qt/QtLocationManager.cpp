/*
 * Answers location requests from a QGeoPositionInfoSource, gated by a consent flag kept in
 * UserDefaults. The source is either handed in or made by source() the first time a fix or the
 * known position is wanted with consent. requestLocation arms a timer and asks the source for one
 * update; whichever of position, error or timer comes first ends the request through endRequest,
 * and the later ones are dropped. Every delegate call goes through notify, which posts it to the
 * executor and skips a delegate that is gone.
 */
#include "platform/qt/QtLocationManager.h"

#include <QVariantMap>

#include <utility>

namespace zelmor {

namespace {

// Empty when Qt marks the info or its coordinate invalid, so every fix handed on carries a usable
// latitude and longitude.
std::optional<LocationFix> fixOf(const QGeoPositionInfo& info)
{
    if (!info.isValid() || !info.coordinate().isValid())
        return std::nullopt;
    return LocationFix{info.coordinate().latitude(), info.coordinate().longitude()};
}

// NoError and any error not listed here get the generic wording.
std::string describe(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return "the positioning service refused access";
    case QGeoPositionInfoSource::ClosedError:
        return "the positioning service closed";
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return "no position within the time-out";
    default:
        return "the positioning service failed";
    }
}

}  // namespace

// Goes through the lazy constructor with a maker that hands out the given source, then calls
// source() at once so the source is made and connected now rather than on first use.
QtLocationManager::QtLocationManager(UserDefaults& defaults, Executor& executor, LocationConsentPrompt& prompt,
                                     std::unique_ptr<QGeoPositionInfoSource> source)
    : QtLocationManager(defaults, executor, prompt,
                        [held = std::make_shared<std::unique_ptr<QGeoPositionInfoSource>>(std::move(source))] {
                            // std::function needs a copyable callable, so the move-only pointer
                            // sits in a shared_ptr; moving out leaves null for any later call.
                            return std::move(*held);
                        },
                        OnFirstUse{})
{
    this->source();
}

QtLocationManager::QtLocationManager(UserDefaults& defaults, Executor& executor, LocationConsentPrompt& prompt,
                                     SourceMaker makeSource, OnFirstUse)
    : defaults_(defaults), executor_(executor), prompt_(prompt), makeSource_(std::move(makeSource))
{
}

std::unique_ptr<QtLocationManager> QtLocationManager::makingSourceOnFirstUse(UserDefaults& defaults,
                                                                            Executor& executor,
                                                                            LocationConsentPrompt& prompt,
                                                                            SourceMaker makeSource)
{
    return std::unique_ptr<QtLocationManager>(new QtLocationManager(defaults, executor, prompt, std::move(makeSource), OnFirstUse{}));
}

QGeoPositionInfoSource* QtLocationManager::source() const
{
    // Clearing makeSource_ before calling it runs the maker at most once: later calls return
    // source_ as it is, null too if the maker made none.
    const auto make = std::exchange(makeSource_, nullptr);
    if (!make)
        return source_.get();
    source_ = make();
    if (!source_)
        return nullptr;
    // The connections run non-const member functions; const here only lets location() make the
    // source.
    auto* self = const_cast<QtLocationManager*>(this);
    // The source is the context of both connections, so resetting source_ also cuts them.
    QObject::connect(source_.get(), &QGeoPositionInfoSource::positionUpdated, source_.get(),
                     [self](const QGeoPositionInfo& info) { self->positionArrived(info); });
    QObject::connect(source_.get(), &QGeoPositionInfoSource::errorOccurred, source_.get(),
                     [self](QGeoPositionInfoSource::Error error) { self->sourceFailed(error); });
    // An accuracy set before the source existed takes effect here.
    source_->setPreferredPositioningMethods(preferredMethods_);
    return source_.get();
}

QtLocationManager::~QtLocationManager()
{
    // Dropping the subscription first closes any consent question still open, so its answer can no
    // longer reach consentChosen on a destroyed object.
    question_.reset();
    source_.reset();  // its connections call into this object
}

std::unique_ptr<QGeoPositionInfoSource> QtLocationManager::systemPositionSource(const QString& desktopId)
{
    return std::unique_ptr<QGeoPositionInfoSource>(
        QGeoPositionInfoSource::createDefaultSource(QVariantMap{{"desktopId", desktopId}}, nullptr));
}

void QtLocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

// Kilometre accuracy needs no satellites; network positioning answers sooner.
void QtLocationManager::setDesiredAccuracy(double metres)
{
    // For example 3000 m picks NonSatellitePositioningMethods and 50 m picks
    // AllPositioningMethods; exactly 1000 counts as kilometre accuracy.
    preferredMethods_ = metres >= 1000 ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                       : QGeoPositionInfoSource::AllPositioningMethods;
    if (source_)
        source_->setPreferredPositioningMethods(preferredMethods_);
}

LocationAuthorizationStatus QtLocationManager::authorizationStatus() const
{
    // No stored value means the user has not been asked; a stored true maps to authorizedAlways
    // and false to denied.
    const auto consent = defaults_.boolValue(consentKey);
    if (!consent)
        return LocationAuthorizationStatus::notDetermined;
    return *consent ? LocationAuthorizationStatus::authorizedAlways : LocationAuthorizationStatus::denied;
}

std::optional<LocationFix> QtLocationManager::location() const
{
    // Consent is checked before source(), so without it no source is made.
    if (authorizationStatus() != LocationAuthorizationStatus::authorizedAlways || !source())
        return std::nullopt;
    return fixOf(source_->lastKnownPosition());
}

// One question at a time; once the user has chosen, asking again changes nothing.
void QtLocationManager::requestWhenInUseAuthorization()
{
    if (questionIsOut_ || authorizationStatus() != LocationAuthorizationStatus::notDetermined)
        return;
    questionIsOut_ = true;
    // questionIsOut_ stays true until consentChosen clears it, which keeps a second prompt from
    // opening while this one waits.
    question_ = prompt_.ask([this](bool allowed) { consentChosen(allowed); });
}

void QtLocationManager::consentChosen(bool allowed)
{
    questionIsOut_ = false;
    defaults_.setBool(consentKey, allowed);
    // Reaches the delegate through notify, so only via the executor, never from inside this call.
    notify([](LocationManagerDelegate& delegate) { delegate.locationManagerDidChangeAuthorization(); });
}

// One request at a time: a request made while one is out is answered with it.
void QtLocationManager::requestLocation()
{
    if (requestIsOut_)
        return;
    if (authorizationStatus() != LocationAuthorizationStatus::authorizedAlways) {
        fail("location use has not been allowed");
        return;
    }
    if (!source()) {
        fail("no positioning service on this system");
        return;
    }
    requestIsOut_ = true;
    // The source has a time-out of its own; this one holds even when the source never answers.
    requestTimeout_ = executor_.postAfter(fixTimeoutSeconds, [this] {
        if (endRequest())
            fail(describe(QGeoPositionInfoSource::UpdateTimeoutError));
    });
    // Qt takes milliseconds: 30 seconds becomes 30000.
    source_->requestUpdate(int(fixTimeoutSeconds * 1000));
}

void QtLocationManager::positionArrived(const QGeoPositionInfo& info)
{
    // A position that comes after the timer or an error has ended the request is dropped.
    if (!endRequest())
        return;
    if (const auto fix = fixOf(info))
        notify([fix = *fix](LocationManagerDelegate& delegate) { delegate.locationManagerDidUpdateLocations({fix}); });
    else
        fail("the positioning service gave no valid position");
}

void QtLocationManager::sourceFailed(QGeoPositionInfoSource::Error error)
{
    // NoError is ignored, and an error after the request has ended is dropped as well.
    if (error != QGeoPositionInfoSource::NoError && endRequest())
        fail(describe(error));
}

void QtLocationManager::fail(std::string description)
{
    notify([description = std::move(description)](LocationManagerDelegate& delegate) {
        delegate.locationManagerDidFailWithError(description);
    });
}

// False when no request is out: answers that come later are not passed on.
bool QtLocationManager::endRequest()
{
    if (!requestIsOut_)
        return false;
    requestIsOut_ = false;
    // Cancelling keeps the timer from adding a second, timed-out failure.
    requestTimeout_.cancel();
    return true;
}

void QtLocationManager::notify(std::function<void(LocationManagerDelegate&)> call)
{
    // The weak pointer is copied when posting, so a later setDelegate does not redirect this call,
    // and a delegate destroyed in the meantime is skipped.
    executor_.post([delegate = delegate_, call = std::move(call)] {
        if (const auto target = delegate.lock())
            call(*target);
    });
}

}  // namespace zelmor
