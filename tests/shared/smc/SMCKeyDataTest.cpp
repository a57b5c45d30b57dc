/*
 * Pins the memory layout of the 80-byte SMC record, the packing of four-character codes and the
 * decoding of raw values to numbers. The layout matters because the record is exchanged as plain
 * bytes, so a shifted field would be misread without any error.
 */
#include "shared/smc/SMCKeyData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pelorix::smc {
namespace {

TEST(SMCKeyDataTest, FieldsLandAtTheirOffsetsInTheEightyBytes) {
    SMCKeyData record;
    record.key = fourCharacterCode("FNum");
    record.keyInfo.dataSize = 0x11223344;
    record.keyInfo.dataType = fourCharacterCode("flt ");
    record.keyInfo.attributes = 0xAA;
    record.result = 0x84;
    record.data8 = static_cast<std::uint8_t>(SMCCommand::readKeyInfo);
    record.data32 = 0x55667788;
    record.bytes[0] = 0xEE;
    record.bytes[31] = 0xFF;

    // Copying to raw bytes checks real positions, and memcpy in u32At reads them without alignment
    // or aliasing trouble.
    std::uint8_t raw[80];
    std::memcpy(raw, &record, sizeof raw);
    const auto u32At = [&](std::size_t offset) {
        std::uint32_t value;
        std::memcpy(&value, raw + offset, 4);
        return value;
    };
    EXPECT_EQ(u32At(0), 0x464E756Du);
    EXPECT_EQ(u32At(28), 0x11223344u);
    EXPECT_EQ(u32At(32), fourCharacterCode("flt "));
    EXPECT_EQ(raw[36], 0xAA);
    // attributes is one byte at 36, yet result is at 40, so the three bytes between them are part
    // of the layout.
    EXPECT_EQ(raw[40], 0x84);
    EXPECT_EQ(raw[42], 9);
    EXPECT_EQ(u32At(44), 0x55667788u);
    EXPECT_EQ(raw[48], 0xEE);
    EXPECT_EQ(raw[79], 0xFF);
}

TEST(SMCKeyDataTest, FourCharacterCodesFoldBigEndian) {
    EXPECT_EQ(fourCharacterCode("FNum"), 0x464E756Du);
    EXPECT_EQ(fourCharacterString(0x464E756D), "FNum");
    EXPECT_EQ(fourCharacterString(fourCharacterCode("ui8 ")), "ui8 ");
    // The first byte, 0x80, is above the ASCII range, and one such byte empties the whole string.
    EXPECT_EQ(fourCharacterString(0x80414243), "");  // not ASCII
}

TEST(SMCKeyDataTest, DecodesEveryNumericType) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* type;
        std::optional<double> expected;
    };
    // Integer and fixed-point types are big-endian, but "flt " is little-endian. For sp78, FF 80
    // is -128 as a signed number, divided by 256 gives -0.5; for fpe2, 1F 40 is 8000, divided by 4
    // gives 2000. Too few bytes or an unknown type gives no value.
    const Case cases[] = {
        {{0x07}, "ui8 ", 7},
        {{0x07, 0xFF}, "ui8 ", 7},  // extra bytes are ignored
        {{0x01, 0x02}, "ui16", 258},
        {{0x01}, "ui16", std::nullopt},
        {{0x00, 0x01, 0x00, 0x00}, "ui32", 65536},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "ui32", 4294967295.0},
        {{0x01, 0x02, 0x03}, "ui32", std::nullopt},
        {{0xFF, 0x80}, "sp78", -0.5},
        {{0x2D, 0x80}, "sp78", 45.5},
        {{0x01, 0x00}, "fpe2", 64.0},
        {{0x1F, 0x40}, "fpe2", 2000.0},
        {{0x00, 0x00, 0x80, 0x3F}, "flt ", 1.0},
        {{0x00, 0x00, 0xFA, 0x44}, "flt ", 2000.0},
        {{0x00, 0x00, 0x80}, "flt ", std::nullopt},
        {{0x07}, "ui8", std::nullopt},  // the trailing space belongs to the type
        {{0x00, 0x00, 0x80, 0x3F}, "flt", std::nullopt},
        {{0x01, 0x02}, "si16", std::nullopt},
        {{0x07}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Exact comparison works because all the expected values can be represented exactly in a
        // double.
        EXPECT_EQ(decodeSMCValue(c.bytes, c.type), c.expected) << '"' << c.type << '"';
    }
}

}  // namespace
}  // namespace pelorix::smc
