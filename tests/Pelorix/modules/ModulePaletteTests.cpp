#include <gtest/gtest.h>

#include "Pelorix/modules/ModulePalette.h"

namespace pelorix {
namespace {

TEST(ModulePaletteTest, EveryNamedColourCarriesItsNameAndBothValues) {
    auto wired = namedPaletteColor("wiredMemoryBreakdownAccent");
    ASSERT_TRUE(wired);
    EXPECT_EQ(wired->name, "wiredMemoryBreakdownAccent");
    EXPECT_EQ(wired->dark, (PaletteComponents{0.626, 0.573, 0.941}));
    EXPECT_EQ(wired->light, (PaletteComponents{0.515, 0.456, 0.822}));
    EXPECT_EQ(wired->colorSpace, PaletteColorSpace::displayP3);
    EXPECT_EQ(wired->alpha, 1);
    EXPECT_EQ(namedPaletteColor("ModuleInk"), std::nullopt);
    EXPECT_EQ(namedPaletteColor(""), std::nullopt);
}

TEST(ModulePaletteTest, SharedValuesStaySeparateNamedColours) {
    auto downloadInk = DirectionPalette::downloadInk();
    auto diskReadInk = *namedPaletteColor("diskReadInk");
    EXPECT_EQ(downloadInk.dark, diskReadInk.dark);
    EXPECT_EQ(downloadInk.light, diskReadInk.light);
    EXPECT_NE(downloadInk, diskReadInk);
    EXPECT_EQ(ModulePalette::moduleField().dark, ModulePalette::moduleCore().light);
}

TEST(ModulePaletteTest, GroupsAreAssembledInTheirOrder) {
    EXPECT_EQ(ModulePalette::heroTriple(),
              (HeroTriple{ModulePalette::moduleInk(), ModulePalette::moduleCore(), ModulePalette::moduleField()}));
    EXPECT_EQ(DirectionPalette::uploadTriple().core.name, "uploadCore");
    EXPECT_EQ(DirectionPalette::downloadTriple().field.name, "downloadField");
    EXPECT_EQ(ModulePalette::memoryBreakdownAccents()[0], ModulePalette::moduleCore());
    EXPECT_EQ(ModulePalette::memoryBreakdownAccents()[3].name, "cachedFilesBreakdownAccent");
    EXPECT_EQ(ModulePalette::processorClusterAccents()[0].name, "efficiencyClusterAccent");
    EXPECT_EQ(ModulePalette::processorClusterAccents()[1], ModulePalette::moduleCore());
}

TEST(ModulePaletteTest, SolidFillIsTheSameFixedSRGBColourInBothAppearances) {
    const PaletteColor& fill = ModulePalette::moduleSolidFill();
    EXPECT_EQ(fill.colorSpace, PaletteColorSpace::sRGB);
    EXPECT_EQ(fill.dark, fill.light);
    EXPECT_EQ(fill.light, (PaletteComponents{0, 119.0 / 255, 182.0 / 255}));
    EXPECT_TRUE(fill.name.empty());
}

}  // namespace
}  // namespace pelorix
