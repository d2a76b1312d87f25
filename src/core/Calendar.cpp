#include "core/Calendar.h"

namespace zelmor {

std::optional<TimeZone> TimeZone::named(std::string_view identifier)
{
    return TimeZone(std::string(identifier));
}

TimeZone TimeZone::current()
{
    return utc();
}

TimeZone TimeZone::utc()
{
    return TimeZone("UTC");
}

std::optional<DateComponents> Calendar::components(double) const
{
    return std::nullopt;
}

std::optional<int> Calendar::weekday(double) const
{
    return std::nullopt;
}

std::optional<double> Calendar::date(const DateComponents&) const
{
    return std::nullopt;
}

std::optional<double> Calendar::startOfDay(double) const
{
    return std::nullopt;
}

std::optional<double> Calendar::addingDays(double, int) const
{
    return std::nullopt;
}

DateFormatter::DateFormatter(std::string pattern, TimeZone zone, std::string locale)
{
    settings_.pattern = std::move(pattern);
    settings_.zone = zone.identifier();
    settings_.locale = std::move(locale);
}

DateFormatter::DateFormatter(DateStyle dateStyle, DateStyle timeStyle, TimeZone zone, std::string locale)
{
    settings_.dateStyle = dateStyle;
    settings_.timeStyle = timeStyle;
    settings_.zone = zone.identifier();
    settings_.locale = std::move(locale);
}

void DateFormatter::setAmPmSymbols(std::string am, std::string pm)
{
    settings_.amSymbol = std::move(am);
    settings_.pmSymbol = std::move(pm);
}

std::string DateFormatter::string(double) const
{
    return {};
}

}  // namespace zelmor
