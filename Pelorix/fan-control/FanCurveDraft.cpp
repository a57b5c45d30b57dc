/*
 * Converts a temperature curve to editable text and back. Both directions build their number
 * format through draftLocale, so text written by make() is read by curve() under the same rules.
 * Half-typed or out-of-range input is an ordinary state here: the draft keeps the text and curve()
 * answers none.
 */
#include "Pelorix/fan-control/FanCurveDraft.h"

#include <QLocale>
#include <QString>
#include <cmath>

#include "Pelorix/fan-control/FanControlText.h"

namespace pelorix {

namespace {

QLocale draftLocale(std::string_view name) {
    QLocale locale(QString::fromUtf8(name.data(), qsizetype(name.size())));
    // Grouping is never written and never accepted: "1,200" must not read as 1200 or 1.2.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

std::string temperatureText(double celsius, const QLocale& locale) {
    // Fixed notation avoids exponents, and the shortest form keeps enough digits to read back as
    // the same number, so an untouched draft gives the same temperatures.
    return locale.toString(celsius, 'f', QLocale::FloatingPointShortest).toStdString();
}

}  // namespace

FanCurveDraft FanCurveDraft::make(const std::optional<FanTemperatureCurve>& curve, std::string fanID,
                                  std::string locale) {
    FanCurveDraft draft{std::move(fanID), {}, {}, {}, std::move(locale)};
    if (curve) {
        // The locale argument was moved into the draft above, so it has to be read from there.
        auto qLocale = draftLocale(draft.locale);
        draft.sourceID = curve->sourceID;
        draft.startTemperature = temperatureText(curve->startTemperature, qLocale);
        draft.fullSpeedTemperature = temperatureText(curve->fullSpeedTemperature, qLocale);
    }
    return draft;
}

std::optional<double> FanCurveDraft::parseTemperature(std::string_view text, std::string_view locale) {
    auto trimmed = trimmedWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    bool ok = false;
    // In de_DE, " 72,5 " is trimmed and read as 72.5, while "1.200" fails because the dot is the
    // group separator there.
    double value = draftLocale(locale).toDouble(QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())), &ok);
    // NaN is refused even when the parser accepts it. Infinity is not tested here; the range check
    // in curve() has to turn it away.
    if (!ok || std::isnan(value)) return std::nullopt;
    return value;
}

std::optional<FanTemperatureCurve> FanCurveDraft::curve() const {
    auto start = parseTemperature(startTemperature, locale);
    if (!start) return std::nullopt;
    auto full = parseTemperature(fullSpeedTemperature, locale);
    if (!full) return std::nullopt;
    FanTemperatureCurve curve{sourceID, *start, *full};
    if (!curve.isValid()) return std::nullopt;
    return curve;
}

}  // namespace pelorix
