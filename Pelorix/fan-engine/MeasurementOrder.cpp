/*
 * Orders measurements by section, then by name in the user's collation, then by identifier. Both
 * public functions make one collator and pass it to comesBefore, so a whole sort uses the same
 * rules. When no collator can be made, or a comparison fails, names compare byte by byte instead.
 */
#include "Pelorix/fan-engine/MeasurementOrder.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace pelorix {

namespace {

int sectionRank(SensorSection section) {
    switch (section) {
        case SensorSection::temperature: return 0;
        case SensorSection::power: return 1;
        case SensorSection::fans: return 2;
        case SensorSection::frequency: return 3;
    }
    // A section value outside the enumerators sorts after the four known ones.
    return 4;
}

// The user's collation with numbers compared by value, made once per sort.
std::unique_ptr<icu::Collator> makeNameCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Secondary strength: letter case does not decide, accents do.
    collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

// Negative, zero or positive like strcmp.
int compareNames(const icu::Collator* collator, const std::string& a, const std::string& b) {
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a.compare(b);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool comesBefore(const icu::Collator* collator, const SensorMeasurement& a, const SensorMeasurement& b) {
    if (a.section != b.section) return sectionRank(a.section) < sectionRank(b.section);
    // Identical names skip the collator. Names that differ can still collate as equal, such as
    // "Fan" and "fan", and then the identifier decides, which keeps their order fixed.
    if (a.name != b.name) {
        const int order = compareNames(collator, a.name, b.name);
        if (order != 0) return order < 0;
    }
    return a.id < b.id;
}

}  // namespace

// Makes a new collator on every call; to order a whole list, sortMeasurements makes just one.
bool measurementComesBefore(const SensorMeasurement& a, const SensorMeasurement& b) {
    const auto collator = makeNameCollator();
    return comesBefore(collator.get(), a, b);
}

void sortMeasurements(std::vector<SensorMeasurement>& measurements) {
    const auto collator = makeNameCollator();
    // The collator may be null here; compareNames handles that.
    std::stable_sort(measurements.begin(), measurements.end(),
                     [&collator](const SensorMeasurement& a, const SensorMeasurement& b) {
                         return comesBefore(collator.get(), a, b);
                     });
}

}  // namespace pelorix
