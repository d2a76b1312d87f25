#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ScopedTimer.h"
#include "platform/location/LocationConsentPrompt.h"
#include "platform/location/LocationManager.h"
#include "platform/settings/UserDefaults.h"

#include <QGeoPositionInfoSource>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>

namespace zelmor {

// Position fixes from QtPositioning (GeoClue2 on Linux). Linux has no system-wide permission
// prompt of this kind, so asking for permission while it is not determined shows the injected
// consent prompt; the user's choice is stored under `consentKey` (true: authorized always,
// false: denied) and the delegate hears the change. No fix is requested, and no known location
// handed out, without consent. A request that brings no fix within the time-out, or one made
// without a positioning source, ends in a failure.
class QtLocationManager final : public LocationManager {
public:
    static constexpr std::string_view consentKey = "location_consent_given";
    static constexpr double fixTimeoutSeconds = 30;

    using SourceMaker = std::function<std::unique_ptr<QGeoPositionInfoSource>()>;

    // `source` may be null when the system offers no positioning. `defaults`, `executor` and
    // `prompt` must outlive the manager.
    QtLocationManager(UserDefaults& defaults, Executor& executor, LocationConsentPrompt& prompt,
                      std::unique_ptr<QGeoPositionInfoSource> source);
    // The source is made by `makeSource` (once; it may make none) when a fix or the known position
    // is first wanted with consent: until then no positioning plugin is loaded and no service asked.
    static std::unique_ptr<QtLocationManager> makingSourceOnFirstUse(UserDefaults& defaults, Executor& executor,
                                                                     LocationConsentPrompt& prompt,
                                                                     SourceMaker makeSource);
    ~QtLocationManager() override;
    QtLocationManager(const QtLocationManager&) = delete;
    QtLocationManager& operator=(const QtLocationManager&) = delete;

    // The system's positioning source, told which application asks (`desktopId`: the name of its
    // desktop entry without ".desktop"); null when the system has none.
    static std::unique_ptr<QGeoPositionInfoSource> systemPositionSource(const QString& desktopId);

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override;
    void setDesiredAccuracy(double metres) override;
    LocationAuthorizationStatus authorizationStatus() const override;
    std::optional<LocationFix> location() const override;
    void requestWhenInUseAuthorization() override;
    void requestLocation() override;

private:
    struct OnFirstUse {};
    QtLocationManager(UserDefaults& defaults, Executor& executor, LocationConsentPrompt& prompt,
                      SourceMaker makeSource, OnFirstUse);
    // The source, made now if it is still to be made; null when the system has none.
    QGeoPositionInfoSource* source() const;
    void consentChosen(bool allowed);
    void positionArrived(const QGeoPositionInfo& info);
    void sourceFailed(QGeoPositionInfoSource::Error error);
    void fail(std::string description);
    bool endRequest();
    void notify(std::function<void(LocationManagerDelegate&)> call);

    UserDefaults& defaults_;
    Executor& executor_;
    LocationConsentPrompt& prompt_;
    // Made on first use, also from the const `location()`.
    mutable SourceMaker makeSource_;
    mutable std::unique_ptr<QGeoPositionInfoSource> source_;
    QGeoPositionInfoSource::PositioningMethods preferredMethods_ = QGeoPositionInfoSource::AllPositioningMethods;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool requestIsOut_ = false;
    ScopedTimer requestTimeout_;
    bool questionIsOut_ = false;
    Subscription question_;
};

}  // namespace zelmor
