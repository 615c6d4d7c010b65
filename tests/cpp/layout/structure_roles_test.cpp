#include "layout/structure_roles.h"

#include <gtest/gtest.h>

#include <string>

#include "flowable_test_kinds.h"
#include "layout/container_flowable.h"

namespace qm::layout::test {
namespace {

// Every box of a standard type shares one copy of its role, whatever text the name was built from,
// and counts no holders of it: boxes on every thread take one.
TEST(StructureRoles, StandardTypesShareOneUncountedCopy) {
    for (const char* name : {"P", "LI", "Lbl", "LBody", "TD", "TH", "Div", "Span", "Table", "Artifact"}) {
        const std::string built(name);
        const SharedString first = shared_role(name);
        const SharedString second = shared_role(built);
        EXPECT_EQ(first.view(), name);
        EXPECT_TRUE(first.shares_storage_with(second)) << name;
        EXPECT_EQ(first.storage().use_count(), 0) << name;
    }
}

// Any other name, or a standard name in another case, keeps its exact text in a copy of its own.
TEST(StructureRoles, OtherNamesKeepTheirText) {
    for (const char* name : {"Chapter", "li", "LBodyX", "P ", ""}) {
        const SharedString first = shared_role(name);
        const SharedString second = shared_role(name);
        EXPECT_EQ(first.view(), name);
        EXPECT_FALSE(first.shares_storage_with(second)) << name;
        EXPECT_EQ(first, second);
    }
}

TEST(StructureRoles, ContainersOfOneRoleShareIt) {
    ContainerFlowable a({}, pts(12), pts(12));
    ContainerFlowable b({}, pts(12), pts(12));
    a.with_role("LI");
    b.with_role("LI");
    ASSERT_TRUE(a.record().role && b.record().role);
    EXPECT_EQ(*a.record().role, "LI");
    EXPECT_EQ(a.record().role, b.record().role);
    EXPECT_FALSE(a.is_caption());
    EXPECT_TRUE(b.with_role("Caption").is_caption());
}

}  // namespace
}  // namespace qm::layout::test
