/*
 * Backs the TimeZone, Calendar and DateFormatter values with ICU objects kept in per-thread
 * caches, keyed by zone identifier, calendar kind or the full formatter settings. makeZone turns a
 * zone name into an ICU zone once per thread: it uses rules read from the system's tzdata when
 * there are any, otherwise ICU's own, and it logs each name that needs ICU's rules once for the
 * whole process. Each calendar operation takes the cached calendar for its zone and kind, sets it
 * to the instant, and reads fields back. A call therefore leaves that shared calendar in a state
 * the next call overwrites. Formatters are built from their Settings and reused while the settings
 * compare equal.
 */
#include "core/Calendar.h"

#include "core/AppLog.h"
#include "core/ZoneRulesTimeZone.h"
#include "platform/timezones/SystemZoneInfo.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace zelmor {

namespace {

// Caches are per thread because ICU calendars and formatters change state while they work.
// They stay small: a few zones, patterns and locales per run; past this size they start over.
constexpr std::size_t cacheLimit = 64;

// Drops the whole cache, not one entry. With 64 entries present, the next insertion starts from an
// empty map, so a pointer taken from the cache is only used before the next insertion.
template <typename Map>
void makeRoom(Map& cache)
{
    if (cache.size() >= cacheLimit)
        cache.clear();
}

// Converts UTF-8 text to ICU's UTF-16 string; the length is narrowed to the int32_t that
// StringPiece takes.
icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Writes the UTF-8 form of an ICU string into a fresh std::string; used for zone identifiers and
// formatted text.
std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The zone's identifier; none when there is no zone or ICU did not recognise it.
std::optional<std::string> knownIdentifier(const icu::TimeZone* zone)
{
    icu::UnicodeString id;
    // ICU answers an unrecognised name with a zone whose ID is UCAL_UNKNOWN_ZONE_ID instead of
    // failing, so the ID comparison is what tells a real zone from that placeholder.
    if (!zone || zone->getID(id) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID))
        return std::nullopt;
    return utf8(id);
}

// Says once per name that a zone's rules come from ICU's built-in copy.
void noteBuiltInRules(std::string_view identifier)
{
    // The set is shared by all threads, so the mutex guards it; the log call runs after the lock
    // is released, so writing the message holds no other thread here.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> noted;
    {
        const std::lock_guard lock(mutex);
        // emplace reports false for a name already noted, so a cache miss for the same name on
        // another thread logs nothing more.
        if (!noted.emplace(identifier).second)
            return;
    }
    AppLog::zoneRulesFromICU(identifier);
}

// The one place a zone is made from its name: its rules come from the system's tzdata; a name
// the tzdata does not know gets ICU's built-in rules, and a name neither knows, none.
std::unique_ptr<icu::TimeZone> makeZone(std::string_view identifier)
{
    // A fresh SystemZoneInfo is made per call; rules it finds are moved into a shared const
    // ZoneRules owned by the new ZoneRulesTimeZone.
    if (auto rules = SystemZoneInfo().rules(identifier))
        return std::make_unique<ZoneRulesTimeZone>(unicode(identifier),
                                                   std::make_shared<const ZoneRules>(std::move(*rules)));
    // Only reached when tzdata lacks the name; ICU's own database is tried next.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicode(identifier)));
    if (!knownIdentifier(zone.get()))
        return nullptr;
    noteBuiltInRules(identifier);
    return zone;
}

// The zone of this name, made once per thread; none when the name is unknown.
const icu::TimeZone* icuZone(std::string_view identifier)
{
    // The transparent comparator lets a string_view look up without building a std::string. A name
    // that cannot be made is never stored, so each lookup of an unknown name repeats the tzdata
    // read and the ICU attempt.
    thread_local std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
    if (const auto found = zones.find(identifier); found != zones.end())
        return found->second.get();
    std::unique_ptr<icu::TimeZone> zone = makeZone(identifier);
    if (!zone)
        return nullptr;
    // Room is made only after the new zone exists, so a lookup that fails never clears the cache.
    makeRoom(zones);
    return zones.emplace(std::string(identifier), std::move(zone)).first->second.get();
}

icu::Calendar* icuCalendar(Calendar::Kind kind, const TimeZone& zone)
{
    // By zone, then kind. The zone asked for last, the usual case, is found without a search.
    using Calendars = std::map<std::string, std::array<std::unique_ptr<icu::Calendar>, 2>, std::less<>>;
    thread_local Calendars calendars;
    thread_local Calendars::iterator last = calendars.end();
    // Slot 0 holds a zone's Gregorian calendar and slot 1 its Islamic one; the comparison's bool
    // converts to 0 or 1.
    const auto slot = static_cast<std::size_t>(kind == Calendar::Kind::islamic);
    // last is the entry used by this thread's previous call; the map is searched only when its key
    // differs from the requested identifier. Map iterators survive later insertions, and last is
    // reassigned right after any clear.
    if (last == calendars.end() || last->first != zone.identifier())
        last = calendars.find(zone.identifier());
    const auto found = last;
    if (found != calendars.end() && found->second[slot])
        return found->second[slot].get();
    const icu::Locale locale(kind == Calendar::Kind::islamic ? "en_US@calendar=islamic" : "en_US@calendar=gregorian");
    // A zone unknown to both tzdata and ICU yields no calendar, and no entry is added.
    const icu::TimeZone* icuTimeZone = icuZone(zone.identifier());
    if (!icuTimeZone)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*icuTimeZone, locale, status));
    if (U_FAILURE(status) || !calendar)
        return nullptr;
    // A repeated wall time means its first occurrence; a skipped one is read with the offset
    // before the change, which moves it forward by the gap.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    // Lenient, so Calendar::date accepts out-of-range fields and carries them: month 1, day 32
    // becomes February 1.
    calendar->setLenient(true);
    // The zone already has an entry holding the other kind; its empty slot is filled instead of
    // adding a second entry.
    if (found != calendars.end())
        return (found->second[slot] = std::move(calendar)).get();
    makeRoom(calendars);
    // try_emplace adds an entry with both slots empty, and last points at it so the next call for
    // this zone skips the search.
    last = calendars.try_emplace(zone.identifier()).first;
    return (last->second[slot] = std::move(calendar)).get();
}

// The calendar set to `instant`, or none when the instant cannot be represented.
icu::Calendar* calendarAt(Calendar::Kind kind, const TimeZone& zone, double instant)
{
    // A NaN or infinite instant is refused before any cache is touched.
    if (!std::isfinite(instant))
        return nullptr;
    icu::Calendar* calendar = icuCalendar(kind, zone);
    if (!calendar)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts milliseconds since the epoch: 1.5 seconds becomes 1500. A failing status gives no
    // calendar.
    calendar->setTime(instant * 1000.0, status);
    return U_SUCCESS(status) ? calendar : nullptr;
}

std::optional<double> instantOf(const icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate milliseconds = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return milliseconds / 1000.0;
}

icu::DateFormat::EStyle icuStyle(DateStyle style)
{
    // Only two styles exist; everything but short maps to medium.
    return style == DateStyle::shortStyle ? icu::DateFormat::kShort : icu::DateFormat::kMedium;
}

std::unique_ptr<icu::DateFormat> makeFormatter(const DateFormatter::Settings& settings)
{
    // An empty locale string means ICU's default locale at the moment the formatter is built.
    const icu::Locale locale = settings.locale.empty() ? icu::Locale::getDefault()
                                                       : icu::Locale(settings.locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> formatter;
    // With no pattern the two styles choose the layout. createDateTimeInstance signals failure by
    // a null result; the pattern constructor signals it through status.
    if (settings.pattern.empty())
        formatter.reset(icu::DateFormat::createDateTimeInstance(icuStyle(settings.dateStyle),
                                                                 icuStyle(settings.timeStyle), locale));
    else
        formatter = std::make_unique<icu::SimpleDateFormat>(unicode(settings.pattern), locale, status);
    // The zone comes from the same per-thread cache as the calendars, so formatted times follow
    // the same tzdata or ICU rules. An unknown zone gives no formatter.
    const icu::TimeZone* zone = icuZone(settings.zone);
    if (U_FAILURE(status) || !formatter || !zone)
        return nullptr;
    formatter->setTimeZone(*zone);
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(formatter.get());
    // Day-period symbols are replaced only on a SimpleDateFormat and only when both are set;
    // setAmPmSymbols sets the two together.
    if (simple && settings.amSymbol && settings.pmSymbol) {
        // A copy of the formatter's symbols is edited; adopt hands ownership to the formatter,
        // hence the release.
        auto symbols = std::make_unique<icu::DateFormatSymbols>(*simple->getDateFormatSymbols());
        const icu::UnicodeString amPm[] = {unicode(*settings.amSymbol), unicode(*settings.pmSymbol)};
        symbols->setAmPmStrings(amPm, 2);
        simple->adoptDateFormatSymbols(symbols.release());
    }
    return formatter;
}

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier)
{
    // The identifier kept is whatever the built zone reports through getID. Looking the name up
    // through icuZone also fills this thread's zone cache.
    std::optional<std::string> id = knownIdentifier(icuZone(identifier));
    if (!id)
        return std::nullopt;
    return TimeZone(std::move(*id));
}

TimeZone TimeZone::current()
{
    // The host's named zone is used only if a zone can actually be built from it on this thread.
    if (std::optional<std::string> name = SystemZoneInfo().hostZoneName(); name && icuZone(*name))
        return TimeZone(std::move(*name));
    // TZ in POSIX form, or a setting the tzdata does not name: as far as ICU can tell.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    std::optional<std::string> id = knownIdentifier(zone.get());
    // Falls back to UTC when the detected zone is unknown or cannot be built.
    return id && icuZone(*id) ? TimeZone(std::move(*id)) : utc();
}

TimeZone TimeZone::utc()
{
    // Built without a lookup; its rules come from whichever source icuZone finds when it is first
    // used.
    return TimeZone("UTC");
}

std::optional<DateComponents> Calendar::components(double instant) const
{
    // The fields are read from the shared calendar just set, so nothing may reset it between
    // setTime and these gets.
    icu::Calendar* calendar = calendarAt(kind_, zone_, instant);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    DateComponents result;
    result.year = calendar->get(UCAL_YEAR, status);
    // ICU months count from 0, so January comes back as 0 and becomes 1.
    result.month = calendar->get(UCAL_MONTH, status) + 1;
    result.day = calendar->get(UCAL_DATE, status);
    result.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    result.minute = calendar->get(UCAL_MINUTE, status);
    result.second = calendar->get(UCAL_SECOND, status);
    // status accumulates across the gets, so one failed field fails the whole result.
    if (U_FAILURE(status))
        return std::nullopt;
    return result;
}

std::optional<int> Calendar::weekday(double instant) const
{
    icu::Calendar* calendar = calendarAt(kind_, zone_, instant);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU's day-of-week values already run from 1 for Sunday to 7 for Saturday and pass through
    // unchanged.
    const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return weekday;
}

std::optional<double> Calendar::date(const DateComponents& components) const
{
    icu::Calendar* calendar = icuCalendar(kind_, zone_);
    if (!calendar)
        return std::nullopt;
    // clear drops the previous instant and fields, so nothing from the last call leaks in. The six
    // fields below then fix the time, with milliseconds at zero.
    calendar->clear();
    calendar->set(UCAL_YEAR, components.year);
    // Back to ICU's 0-based month: March (3) is set as 2, and month 13 rolls into January of the
    // next year.
    calendar->set(UCAL_MONTH, components.month - 1);
    calendar->set(UCAL_DATE, components.day);
    calendar->set(UCAL_HOUR_OF_DAY, components.hour);
    calendar->set(UCAL_MINUTE, components.minute);
    calendar->set(UCAL_SECOND, components.second);
    return instantOf(*calendar);
}

std::optional<double> Calendar::startOfDay(double instant) const
{
    const auto day = components(instant);
    if (!day)
        return std::nullopt;
    // Rebuilds midnight from the day's fields. If midnight is skipped, say 00:00 to 01:00, the
    // skipped-wall-time option moves it forward to 01:00.
    return date({day->year, day->month, day->day, 0, 0, 0});
}

std::optional<double> Calendar::addingDays(double instant, int days) const
{
    icu::Calendar* calendar = calendarAt(kind_, zone_, instant);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Adding to the date field moves calendar days in the zone, so the wall-clock time is kept:
    // two days after 12:00 is 12:00 even across a 23-hour day.
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU keeps whole milliseconds; keep the fraction of the original instant.
    const double fraction = instant * 1000.0 - std::floor(instant * 1000.0);
    const auto result = instantOf(*calendar);
    return result ? std::optional(*result + fraction / 1000.0) : std::nullopt;
}

DateFormatter::DateFormatter(std::string pattern, TimeZone zone, std::string locale)
{
    // The styles keep their defaults; they still take part in Settings comparison, but
    // makeFormatter ignores them while the pattern is non-empty.
    settings_.pattern = std::move(pattern);
    // Only the identifier is stored; the ICU zone is found again by name when the formatter is
    // built.
    settings_.zone = zone.identifier();
    settings_.locale = std::move(locale);
}

DateFormatter::DateFormatter(DateStyle dateStyle, DateStyle timeStyle, TimeZone zone, std::string locale)
{
    // The pattern stays empty, which is what makes makeFormatter use the styles.
    settings_.dateStyle = dateStyle;
    settings_.timeStyle = timeStyle;
    settings_.zone = zone.identifier();
    settings_.locale = std::move(locale);
}

void DateFormatter::setAmPmSymbols(std::string am, std::string pm)
{
    // The symbols are part of the Settings key, so the next string call finds or builds a
    // different cached formatter.
    settings_.amSymbol = std::move(am);
    settings_.pmSymbol = std::move(pm);
}

std::string DateFormatter::string(double instant) const
{
    if (!std::isfinite(instant))
        return {};
    // Keyed by the whole Settings through its defaulted ordering. Settings that cannot make a
    // formatter are never cached and give empty text on every call.
    thread_local std::map<Settings, std::unique_ptr<icu::DateFormat>> formatters;
    auto found = formatters.find(settings_);
    if (found == formatters.end()) {
        auto formatter = makeFormatter(settings_);
        if (!formatter)
            return {};
        makeRoom(formatters);
        found = formatters.emplace(settings_, std::move(formatter)).first;
    }
    icu::UnicodeString text;
    // Seconds are converted to ICU's milliseconds.
    found->second->format(instant * 1000.0, text);
    return utf8(text);
}

}  // namespace zelmor
