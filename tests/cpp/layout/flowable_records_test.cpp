#include "layout/flowable_records.h"

#include <gtest/gtest.h>

#include "canvas/debug_text.h"
#include "flowable_test_kinds.h"

namespace qm::layout::test {
namespace {

TEST(FlowableRecords, BoundedAndFillableSizes) {
    const std::int64_t one_pt = std::int64_t{1} << 32;
    struct Case {
        Pt size;
        bool bounded, fillable;
    };
    const Case cases[] = {
        {pts(200), true, true},
        {Pt::from_raw(1), true, true},
        {Pt{}, true, false},
        {pts(-5), true, false},
        {Pt::from_raw(canvas::kPtUnbounded.raw() - 1), true, true},  // 999,999,999.99... pt
        {canvas::kPtUnbounded, false, false},
        {Pt::from_raw(canvas::kPtUnbounded.raw() + one_pt), false, false},
        {Pt::from_raw(canvas::kPtRawMax), false, false},
        {pts(1'000'000), true, true},  // a large size is not the unbounded one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_bounded(c.size), c.bounded) << canvas::debug_text(c.size);
        EXPECT_EQ(is_fillable(c.size), c.fillable) << canvas::debug_text(c.size);
    }
}

TEST(FlowableRecords, WrapSizeDebugText) {
    EXPECT_EQ(debug_text(WrapSize{pts(1), mpt(-500)}),
              "Size { width: Pt(I32F32(4294967296)), height: Pt(I32F32(-2147483648)) }");
    EXPECT_EQ(debug_text(WrapSize{}), "Size { width: Pt(I32F32(0)), height: Pt(I32F32(0)) }");
}

}  // namespace
}  // namespace qm::layout::test
