// The flow programs a batch leaves to the next: carried programs are tried before new ones, new
// programs take identities after the carried ones, and only keys holding a program are carried.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "batch/flow_program_cache.h"

namespace qm::batch {
namespace {

std::shared_ptr<const CompiledFlowProgram> program_with_id(std::uint32_t id) {
    CompiledFlowProgram program;
    program.program_id = id;
    return std::make_shared<const CompiledFlowProgram>(std::move(program));
}

TEST(FlowProgramCache, CarriedProgramsComeFirstAndIdentitiesGoOn) {
    CarriedFlowPrograms carried;
    carried.keys["lines:3"] = {program_with_id(4)};
    carried.next_program_id = 5;
    FlowProgramCache cache(carried);
    {
        auto registration = cache.register_row(0, "lines:3");
        ASSERT_TRUE(registration.cached());
        const FlowPrograms variants = registration.variants_from(0);
        ASSERT_EQ(variants.size(), 1u);
        EXPECT_EQ(variants[0]->program_id, 4u);
        EXPECT_EQ(registration.publish(CompiledFlowProgram{})->program_id, 5u);
    }
    { auto without_program = cache.register_row(1, "lines:5"); }
    const CarriedFlowPrograms next = cache.carried();
    EXPECT_EQ(next.next_program_id, 6u);
    ASSERT_EQ(next.keys.size(), 1u);
    std::vector<std::uint32_t> ids;
    for (const auto& program : next.keys.at("lines:3")) ids.push_back(program->program_id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_TRUE(FlowProgramCache().carried().keys.empty());
}

// Every row waits for the rows before it, however its thread arrives: here in reverse order, with
// more rows waiting at once than there are wake-up lanes, and some rows passing.
TEST(FlowProgramCache, RowsArrivingInReverseAllRegister) {
    constexpr std::uint32_t kRows = 150;
    FlowProgramCache cache;
    std::vector<std::thread> threads;
    for (std::uint32_t row = kRows; row-- > 0;) {
        threads.emplace_back([&cache, row] {
            if (row % 5 == 0) {
                cache.pass_row(row);
                return;
            }
            auto registration = cache.register_row(row, "key" + std::to_string(row % 7));
            if (row < 7) {
                EXPECT_NE(registration.publish(CompiledFlowProgram{}), nullptr);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Rows 1, 2, 3, 4 and 6 published for their keys; rows 0 and 5 passed.
    EXPECT_EQ(cache.carried().keys.size(), 5u);
    EXPECT_EQ(cache.carried().next_program_id, 6u);
}

}  // namespace
}  // namespace qm::batch
