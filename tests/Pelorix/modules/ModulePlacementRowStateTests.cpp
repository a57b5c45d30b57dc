#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Pelorix/modules/ModulePlacementRowState.h"
#include "tests/Pelorix/modules/PlacementTestSupport.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix {
namespace {

using enum ModuleIdentity;
using P = ModulePlacement;

struct RowFixture : testing::PreferencesFixture {
    void place(const ModulePlacementMap& placements) {
        const auto all = testing::placedOnly(placements);
        preferences().modulePlacements.set(all);
    }
};

TEST(ModulePlacementRowState, LocksTheLastVisibleAvailableModule) {
    struct Case {
        const char* name;
        ModuleIdentity module;
        ModulePlacementMap placements;
        std::set<ModuleIdentity> unavailable;
        bool locked;
    };
    const std::vector<Case> cases{
        {"only visible monitor", cpu, {{cpu, P::inAmbrel}}, {}, true},
        {"another one visible", cpu, {{cpu, P::standalone}, {date, P::standalone}}, {}, false},
        {"the other one is unavailable", cpu, {{cpu, P::standalone}, {battery, P::standalone}}, {battery}, true},
        {"hidden itself", gpu, {{cpu, P::standalone}}, {}, false},
        {"date alone", date, {{date, P::standalone}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowFixture f;
        f.place(c.placements);
        f.preferences().unavailableModuleIdentities.set(c.unavailable);
        const auto state = modulePlacementRowState(c.module, f.preferences());
        EXPECT_EQ(state.isLocked, c.locked);
        EXPECT_EQ(state.note.has_value(), c.locked);
        if (c.module == date) {
            EXPECT_TRUE(state.hasShowSwitch);
            EXPECT_EQ(state.isSwitchEnabled, !c.locked);
            EXPECT_TRUE(state.options.empty());
        } else {
            EXPECT_FALSE(state.hasShowSwitch);
            ASSERT_EQ(state.options.size(), 3u);
            EXPECT_EQ(state.options[0], (ModulePlacementOption{P::hidden, "Hidden", !c.locked}));
            EXPECT_EQ(state.options[1], (ModulePlacementOption{P::standalone, "Its Own Item", true}));
            EXPECT_EQ(state.options[2], (ModulePlacementOption{P::inAmbrel, "In the Ambrel", true}));
        }
    }
}

}  // namespace
}  // namespace pelorix
