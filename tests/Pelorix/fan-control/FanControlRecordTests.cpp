/*
 * Checks the stored fan-control record: its validity rules, its JSON form, the binding that ties a
 * curve to one machine, fan and sensor, and the machine facts read from system files. Decoding and
 * validity are separate steps: decodeFanControlRecord refuses JSON with a wrong shape or type,
 * while a record with impossible values can decode and fail only in isValid, so a caller needs
 * both. The builders at the top supply a valid record, which the validation cases then alter and
 * other tests reuse.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanControlMachineFacts.h"
#include "Pelorix/fan-control/FanControlRecord.h"
#include "platform/Sha256.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

// Passes validation when filed under the same fanID: curve and binding name the same sensor, and
// 50 is below 85.
SavedFanCurve savedCurve(const std::string& fanID) {
    return SavedFanCurve{FanTemperatureCurve{"cpu-die", 50, 85},
                         FanCurveBinding{"machine", fanID, "cpu-die", "CPU Die", 0, 1200, 6000},
                         FanCurveRestoration::eligible};
}

FanControlRecord recordWithCurve() {
    FanControlRecord record;
    record.curves["smc:F0"] = savedCurve("smc:F0");
    return record;
}

// Indexes 0 to 9 give smc:F0 to smc:F9, the ten canonical identifiers. Index 10 gives smc:F110, a
// new key outside them, so the map really holds eleven entries; no eleventh canonical one exists.
SavedFanCurves curvesFor(int count) {
    SavedFanCurves curves;
    for (int index = 0; index < count; ++index) {
        auto fanID = index < 10 ? "smc:F" + std::to_string(index) : "smc:F1" + std::to_string(index);
        curves[fanID] = savedCurve(fanID);
    }
    return curves;
}

TEST(FanControlRecord, Validation) {
    struct Case {
        const char* name;
        std::function<void(FanControlRecord&)> change;
        bool valid;
    };
    const std::vector<Case> cases{
        {"the empty record", [](FanControlRecord&) {}, true},
        {"version 2", [](FanControlRecord& r) { r.version = 2; }, false},
        {"automatic preset", [](FanControlRecord& r) { r.preset = CoolingPreset::automatic; }, false},
        {"full blast preset", [](FanControlRecord& r) { r.preset = CoolingPreset::fullBlast; }, false},
        {"custom preset", [](FanControlRecord& r) { r.preset = CoolingPreset::custom; }, true},
        {"gentle without custom curves", [](FanControlRecord& r) { r.preset = CoolingPreset::gentle; }, false},
        {"gentle with empty custom curves and a curve",
         [](FanControlRecord& r) {
             // Gentle needs customCurves to be present and at least one entry in curves. Presence
             // is what counts: an empty map passes, an unset optional does not.
             r.preset = CoolingPreset::gentle;
             r.customCurves = SavedFanCurves{};
         },
         true},
        {"gentle with custom curves but no curve",
         [](FanControlRecord& r) {
             // The preset set here is aggressive, so the need for a curve is not tied to gentle
             // alone.
             r.curves.clear();
             r.preset = CoolingPreset::aggressive;
             r.customCurves = SavedFanCurves{};
         },
         false},
        {"ten curves", [](FanControlRecord& r) { r.curves = curvesFor(10); }, true},
        {"eleven curves", [](FanControlRecord& r) { r.curves = curvesFor(11); }, false},
        {"eleven custom curves", [](FanControlRecord& r) { r.customCurves = curvesFor(11); }, false},
        {"eleven unfinished fans",
         [](FanControlRecord& r) {
             for (const auto& [fanID, curve] : curvesFor(11)) r.unfinishedFanIDs.insert(fanID);
         },
         false},
        {"ten custom modes",
         [](FanControlRecord& r) {
             std::map<std::string, FanControlMode> modes;
             for (const auto& [fanID, curve] : curvesFor(10)) modes[fanID] = FanControlMode::curve;
             r.customModes = modes;
         },
         true},
        {"eleven custom modes",
         [](FanControlRecord& r) {
             std::map<std::string, FanControlMode> modes;
             for (const auto& [fanID, curve] : curvesFor(11)) modes[fanID] = FanControlMode::curve;
             r.customModes = modes;
         },
         false},
        {"custom mode under smc:F05",
         [](FanControlRecord& r) {
             r.customModes = std::map<std::string, FanControlMode>{{"smc:F05", FanControlMode::manual}};
         },
         false},
        {"custom mode under smc:F10",
         [](FanControlRecord& r) {
             r.customModes = std::map<std::string, FanControlMode>{{"smc:F10", FanControlMode::manual}};
         },
         false},
        {"curve filed under another fan", [](FanControlRecord& r) { r.curves["smc:F1"] = savedCurve("smc:F2"); },
         false},
        {"start equals full speed", [](FanControlRecord& r) { r.curves["smc:F0"].curve.startTemperature = 85; }, false},
        {"full speed 149.9", [](FanControlRecord& r) { r.curves["smc:F0"].curve.fullSpeedTemperature = 149.9; }, true},
        {"full speed 150", [](FanControlRecord& r) { r.curves["smc:F0"].curve.fullSpeedTemperature = 150; }, false},
        {"negative start", [](FanControlRecord& r) { r.curves["smc:F0"].curve.startTemperature = -0.5; }, false},
        {"NaN start",
         [](FanControlRecord& r) {
             // Ordered comparisons with NaN are false, so a check that rejects only when start >=
             // full would let it through. The rule has to test what must hold.
             r.curves["smc:F0"].curve.startTemperature = std::numeric_limits<double>::quiet_NaN();
         },
         false},
        {"blank source",
         [](FanControlRecord& r) {
             // Both copies of the source are blanked so that they still match; otherwise the
             // mismatch alone would make the record invalid.
             r.curves["smc:F0"].curve.sourceID = "   ";
             r.curves["smc:F0"].binding.sourceID = "   ";
         },
         false},
        {"source differing by a trailing space",
         [](FanControlRecord& r) { r.curves["smc:F0"].binding.sourceID = "cpu-die "; }, false},
        {"empty machine", [](FanControlRecord& r) { r.curves["smc:F0"].binding.machineID = ""; }, false},
        {"minimum 0", [](FanControlRecord& r) { r.curves["smc:F0"].binding.minimumRPM = 0; }, false},
        {"minimum equals maximum", [](FanControlRecord& r) { r.curves["smc:F0"].binding.minimumRPM = 6000; }, true},
        {"maximum 100000", [](FanControlRecord& r) { r.curves["smc:F0"].binding.maximumRPM = 100000; }, true},
        {"maximum 100001", [](FanControlRecord& r) { r.curves["smc:F0"].binding.maximumRPM = 100001; }, false},
    };
    for (const auto& testCase : cases) {
        auto record = recordWithCurve();
        testCase.change(record);
        EXPECT_EQ(record.isValid(), testCase.valid) << testCase.name;
    }
}

TEST(FanControlRecord, CanonicalFanIdentifiers) {
    for (auto fanID : {"smc:F0", "smc:F9"}) EXPECT_TRUE(isCanonicalFanID(fanID)) << fanID;
    // An ordinary number parser could read both 05 and +5 as 5, giving one fan several spellings
    // and so several map keys. The form is therefore exact: the prefix in this letter case and one
    // digit.
    for (auto fanID : {"smc:F05", "smc:F+5", "smc:F10", "smc:F", "SMC:F1", "smc:Fa"}) {
        EXPECT_FALSE(isCanonicalFanID(fanID)) << fanID;
    }
}

TEST(FanControlRecord, EncodingLeavesOutAbsentMembersAndRoundTrips) {
    auto empty = std::get<std::string>(encodeFanControlRecord(FanControlRecord::empty()));
    auto json = nlohmann::json::parse(empty);
    // Three members, because an absent preset, customModes or customCurves is left out rather than
    // written as null.
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json["version"], 1);
    EXPECT_TRUE(json["curves"].is_object());
    EXPECT_TRUE(json["unfinishedFanIDs"].is_array());

    auto record = recordWithCurve();
    record.unfinishedFanIDs = {"smc:F0", "smc:F1"};
    record.customModes = std::map<std::string, FanControlMode>{{"smc:F0", FanControlMode::curve}};
    record.customCurves = SavedFanCurves{{"smc:F0", savedCurve("smc:F0")}};
    record.preset = CoolingPreset::gentle;
    record.curves["smc:F0"].restoration = FanCurveRestoration::hardwareChanged;
    auto encoded = std::get<std::string>(encodeFanControlRecord(record));
    // The round trip below would still pass if a stored word were renamed for both writing and
    // reading, so the words are checked in the text itself. The curve mode is stored as
    // Temperature Curve, not under its enumerator's name.
    EXPECT_NE(encoded.find("\"Temperature Curve\""), std::string::npos);
    EXPECT_NE(encoded.find("\"hardwareChanged\""), std::string::npos);
    auto decoded = decodeFanControlRecord(encoded);
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(decoded));
    EXPECT_EQ(std::get<FanControlRecord>(decoded), record);
}

TEST(FanControlRecord, DecodingAcceptsExtrasAndNullsButRefusesWrongShapes) {
    // The closing brace is left to the pieces appended below. The repeated smc:F1 collapses to one
    // entry in the set.
    const std::string base = R"({"version":1,"curves":{},"unfinishedFanIDs":["smc:F1","smc:F1"])";
    auto accepted = decodeFanControlRecord(base + R"(,"extra":[1,2],"preset":null})");
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(accepted));
    const auto& record = std::get<FanControlRecord>(accepted);
    EXPECT_EQ(record.unfinishedFanIDs.size(), 1u);
    EXPECT_FALSE(record.preset);
    EXPECT_TRUE(record.isValid());

    // These fail in decoding, before isValid could be asked. The version must be a JSON integer,
    // so a quoted 1 and 1.5 are refused. An unknown word for a preset, mode or restoration is
    // refused too, instead of falling back to a default.
    const std::vector<std::string> unreadable{
        "not json",
        "[]",
        R"({"curves":{},"unfinishedFanIDs":[]})",
        R"({"version":"1","curves":{},"unfinishedFanIDs":[]})",
        R"({"version":1.5,"curves":{},"unfinishedFanIDs":[]})",
        base + R"(,"preset":"turbo"})",
        base + R"(,"customModes":{"smc:F0":"manual"}})",
        R"({"version":1,"unfinishedFanIDs":[],"curves":{"smc:F0":{"curve":{"sourceID":"s","startTemperature":1,"fullSpeedTemperature":2},"binding":{"machineID":"m","fanID":"smc:F0","sourceID":"s","sourceName":"n","sourceCategory":0,"minimumRPM":1,"maximumRPM":2},"restoration":"paused"}}})",
    };
    for (const auto& document : unreadable) {
        EXPECT_TRUE(std::holds_alternative<FanControlRecordDecodingError>(decodeFanControlRecord(document)))
            << document;
    }
}

std::string fixture(const std::string& name) {
    return testing::readText(std::filesystem::path(PELORIX_FIXTURES) / "fan-control" / name);
}

TEST(FanControlRecord, FixtureFilesRoundTripWithoutUnknownMembersOrAbsentOptionals) {
    auto full = decodeFanControlRecord(fixture("full-record.json"));
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(full));
    const auto& record = std::get<FanControlRecord>(full);
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(record.unfinishedFanIDs, (std::set<std::string>{"smc:F0", "smc:F1"}));
    EXPECT_EQ(record.preset, CoolingPreset::gentle);
    ASSERT_TRUE(record.customCurves);
    EXPECT_EQ(record.customCurves->at("smc:F0").curve.fullSpeedTemperature, 90.25);
    EXPECT_EQ(record.customCurves->at("smc:F0").restoration, FanCurveRestoration::hardwareChanged);
    EXPECT_EQ(record.customModes->at("smc:F0"), FanControlMode::curve);

    // Writing gives the fixture's members minus the unknown ones, and reads back equal.
    auto written = nlohmann::json::parse(std::get<std::string>(encodeFanControlRecord(record)));
    auto expected = nlohmann::json::parse(fixture("full-record.json"));
    expected.erase("comment");
    expected["curves"]["smc:F0"]["binding"].erase("legacy");
    // The record keeps these in a set, which has a sorted order and no repeats, while JSON arrays
    // compare by position. Two plain strings make an array here; nlohmann builds an object only
    // from a list of pairs that start with a string.
    expected["unfinishedFanIDs"] = {"smc:F0", "smc:F1"};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(std::get<FanControlRecord>(decodeFanControlRecord(written.dump())), record);

    auto minimal = decodeFanControlRecord(fixture("minimal-record.json"));
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(minimal));
    EXPECT_EQ(std::get<FanControlRecord>(minimal), FanControlRecord::empty());
    EXPECT_EQ(std::get<std::string>(encodeFanControlRecord(FanControlRecord::empty())),
              R"({"curves":{},"unfinishedFanIDs":[],"version":1})");
}

TEST(FanControlRecord, IntegersOutsideTheSignedRangeOrWithFractionsAreUnreadable) {
    // The text is spliced in without quotes, so one case can be a number and another a string or
    // null.
    auto document = [](const std::string& minimum) {
        return R"({"version":1,"unfinishedFanIDs":[],"curves":{"smc:F0":{"curve":{"sourceID":"s","startTemperature":1,"fullSpeedTemperature":2},"binding":{"machineID":"m","fanID":"smc:F0","sourceID":"s","sourceName":"n","sourceCategory":0,"minimumRPM":)" +
               minimum + R"(,"maximumRPM":6000},"restoration":"eligible"}}})";
    };
    // 9223372036854775808 is one past the signed 64-bit maximum and must not wrap to a negative
    // number. 1e3 equals 1000, but the parser makes it floating point, so it is refused like
    // 1200.5.
    for (auto minimum : {"9223372036854775808", "18446744073709551615", "1200.5", "1e3", "\"1200\"", "null"}) {
        EXPECT_TRUE(std::holds_alternative<FanControlRecordDecodingError>(decodeFanControlRecord(document(minimum))))
            << minimum;
    }
    // The largest signed value decodes, but fails isValid: as a minimum it is above the maximum of
    // 6000.
    auto largest = decodeFanControlRecord(document("9223372036854775807"));
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(largest));
    EXPECT_EQ(std::get<FanControlRecord>(largest).curves.at("smc:F0").binding.minimumRPM, INT64_MAX);
    EXPECT_FALSE(std::get<FanControlRecord>(largest).isValid());
    auto negative = decodeFanControlRecord(document("-9223372036854775808"));
    ASSERT_TRUE(std::holds_alternative<FanControlRecord>(negative));
    EXPECT_EQ(std::get<FanControlRecord>(negative).curves.at("smc:F0").binding.minimumRPM, INT64_MIN);
}

TEST(FanCurveBinding, IsMadeOnlyForAKnownMachineAndAControllableFan) {
    ObservedFan fan{"smc:F1", "Right", 2400, 1200.4, 5999.6};
    ControlTemperatureReading source{"hwmon:k10temp:temp1", "Tctl", 0, 61.5};
    auto binding = FanCurveBinding::make(std::string("abc"), fan, source);
    ASSERT_TRUE(binding);
    // The limits are rounded inwards, 1200.4 up to 1201 and 5999.6 down to 5999, so the whole
    // speeds stay within what the fan reported. Rounding to nearest would give 1200 and 6000, both
    // outside.
    EXPECT_EQ(*binding, (FanCurveBinding{"abc", "smc:F1", "hwmon:k10temp:temp1", "Tctl", 0, 1201, 5999}));

    EXPECT_FALSE(FanCurveBinding::make(std::nullopt, fan, source));
    EXPECT_FALSE(FanCurveBinding::make(std::string(), fan, source));
    auto stopped = fan;
    stopped.minimumRPM = 0;
    EXPECT_FALSE(FanCurveBinding::make(std::string("abc"), stopped, source));
}

TEST(FanControlMachineFacts, IdentityIsAKeyedHashOfTheMachineIDAndTheModelComesFromFirmware) {
    // Both functions take a root directory, so the test can lay out system files below a temporary
    // one.
    testing::TemporaryDirectory root;
    EXPECT_FALSE(fanControlMachineID(root.path().string()));
    EXPECT_FALSE(fanControlHardwareModel(root.path().string()));

    // An empty file counts as no identity; hashing it would give machines without an identifier
    // the same one.
    testing::writeText(root / "etc/machine-id", "");
    EXPECT_FALSE(fanControlMachineID(root.path().string()));

    testing::writeText(root / "etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    auto identity = fanControlMachineID(root.path().string());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->size(), 64u);
    EXPECT_EQ(identity->find_first_not_of("0123456789abcdef"), std::string::npos);
    // Keyed: neither the raw identifier nor its plain hash.
    EXPECT_EQ(identity->find("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*identity, platform::sha256Hex("0123456789abcdef0123456789abcdef"));
    // The file is read again on the next call, and a different identifier must give a different
    // identity, or a curve bound to one machine could match another.
    testing::writeText(root / "etc/machine-id", "fedcba9876543210fedcba9876543210\n");
    EXPECT_NE(fanControlMachineID(root.path().string()), identity);

    // The explicit length of 12 keeps the bytes after the NUL, which a plain literal would cut
    // off. The model ends at the NUL, dropping junk, and the byte 0xff, which is not valid UTF-8,
    // becomes U+FFFD.
    testing::writeText(root / "proc/device-tree/model", std::string("Board \xff\0junk", 12));
    EXPECT_EQ(fanControlHardwareModel(root.path().string()), "Board \uFFFD");
    // The DMI product name wins over the device-tree model, which still exists, and its trailing
    // newline is removed.
    testing::writeText(root / "sys/class/dmi/id/product_name", "ThinkPad X1\n");
    EXPECT_EQ(fanControlHardwareModel(root.path().string()), "ThinkPad X1");
    // A DMI file that is present but starts with NUL gives an empty string, not a missing value,
    // and there is no fallback to the device-tree model.
    testing::writeText(root / "sys/class/dmi/id/product_name", std::string("\0model", 6));
    EXPECT_EQ(fanControlHardwareModel(root.path().string()), "");
}

TEST(FanControlRecord, ACurveHoldingNaNEqualsNothing) {
    auto record = recordWithCurve();
    // NaN is unequal to itself, and the record's comparison passes that on. Code that compares
    // records to detect a change would see one here even when nothing was altered.
    record.curves["smc:F0"].curve.fullSpeedTemperature = std::nan("");
    EXPECT_NE(record, record);
}

}  // namespace
}  // namespace pelorix
