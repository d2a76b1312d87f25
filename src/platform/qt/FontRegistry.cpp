/*
 * Fonts for design names are built once per name, pixel size and kerning, and then served from
 * `fonts_`. `font` resolves on a cache miss through `resolve`. `resolve` looks the name up in the
 * fixed substitute table and uses that face only if the font database has its family. Otherwise it
 * falls back to the system's general font and logs the name through `reportMissing`.
 */
#include "FontRegistry.h"

#include "platform/logging/AppLogSubsystem.h"

#include <QFontDatabase>

namespace zelmor {

namespace {

struct Substitute {
    std::string_view name;
    const char* family;
    QFont::Weight weight;
};

// Searched in order, so with duplicate names the first entry wins.
constexpr Substitute substitutes[] = {
    {"ABCFavorit-Light", "Inter", QFont::Light},
    {"ABCFavorit-Book", "Inter", QFont::Normal},
    {"ABCFavorit-Regular", "Inter", QFont::Medium},
    {"ABCFavoritMono-Book", "DejaVu Sans Mono", QFont::Normal},
};

const Substitute* substituteFor(std::string_view name)
{
    for (const auto& substitute : substitutes) {
        if (substitute.name == name)
            return &substitute;
    }
    return nullptr;
}

}  // namespace

QFont FontRegistry::font(std::string_view name, int pixelSize, double kerning) const
{
    // Kerning is part of the key as an exact double, so 0.5 and 0.5000001 are cached as separate
    // fonts.
    auto key = std::make_tuple(std::string(name), pixelSize, kerning);
    auto found = fonts_.find(key);
    if (found == fonts_.end())
        found = fonts_.emplace(std::move(key), resolve(name, pixelSize, kerning)).first;
    return found->second;
}

QFont FontRegistry::resolve(std::string_view name, int pixelSize, double kerning) const
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    const Substitute* substitute = substituteFor(name);
    // A listed name whose family is not installed falls back and is logged, just as an unknown
    // name is.
    if (substitute && QFontDatabase::hasFamily(QString::fromLatin1(substitute->family))) {
        font.setFamily(QString::fromLatin1(substitute->family));
        font.setWeight(substitute->weight);
    } else {
        reportMissing(name);
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
    font.setPixelSize(pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    // Unhinted, so advances keep their fractions and widths match the design's measures.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void FontRegistry::reportMissing(std::string_view name) const
{
    // `emplace` fails for a name already reported, so each name is logged at most once per
    // registry.
    if (!reported_.emplace(name).second)
        return;
    log_.write({std::string(appLogSubsystem), "app", LogLevel::error,
                "Font " + std::string(name) + " is not installed; the default sans-serif face stands in"});
}

}  // namespace zelmor
