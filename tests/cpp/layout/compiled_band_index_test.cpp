#include "layout/compiled_band_index.h"

#include <gtest/gtest.h>

#include <optional>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

// A cell of 20 paragraphs, each a line of 4 pt in a saved state of its own colour, 5 pt apart
// (down the cell, or up it when drawn out of order): the cell opens at 0 and closes at 121,
// paragraph i spans [1 + 6i, 6 + 6i] with its line at 4 + 6i.
struct Cell {
    std::vector<canvas::CanvasCommand> commands;
    std::vector<CompiledTextSpan> lines;
};

canvas::CanvasCommand begin_marked(std::string role, std::uint32_t mcid) {
    canvas::BeginTag tag;
    tag.role = std::move(role);
    tag.mcid = mcid;
    return canvas::CanvasCommand(std::move(tag));
}

Cell cell_of_paragraphs(bool in_order, std::optional<int> colour_outside_its_state = std::nullopt) {
    Cell cell;
    cell.commands.push_back(begin_marked("TD", 0));
    for (int at = 0; at < 20; ++at) {
        const Pt top = pts(5 * (in_order ? at : 19 - at));
        cell.commands.push_back(begin_marked("P", static_cast<std::uint32_t>(at + 1)));
        cell.commands.emplace_back(canvas::SaveState{});
        cell.commands.emplace_back(canvas::SetFillColor{});
        cell.lines.push_back(CompiledTextSpan{cell.commands.size(), top, canvas::pt_add(top, pts(4))});
        cell.commands.emplace_back(canvas::DrawString{Pt{}, top, "x"});
        cell.commands.emplace_back(canvas::RestoreState{});
        if (colour_outside_its_state == at) std::swap(cell.commands.back(), cell.commands[cell.commands.size() - 3]);
        cell.commands.emplace_back(canvas::EndTag{});
    }
    cell.commands.emplace_back(canvas::EndTag{});
    return cell;
}

std::vector<std::size_t> paragraphs(int first, int end) {
    std::vector<std::size_t> out;
    for (int at = first; at < end; ++at)
        for (int command = 1 + 6 * at; command < 7 + 6 * at; ++command) out.push_back(command);
    return out;
}

std::vector<std::size_t> joined(std::initializer_list<std::vector<std::size_t>> parts) {
    std::vector<std::size_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::size_t line_of(int paragraph) { return static_cast<std::size_t>(4 + 6 * paragraph); }

// A band reads the paragraphs it shows whole and passes over those of other bands as one line of
// them each side, the cell's own tags kept; it reads a paragraph that keeps something wherever
// it lies, all of them where they are drawn out of order or their tags are kept.
TEST(BandSkipIndex, BandsReadThePiecesNearThemAndOneLineOfEachRunPassed) {
    using Tags = BandSpan::Tags;
    const std::vector<std::size_t> all = joined({{0}, paragraphs(0, 20), {121}});
    const struct {
        const char* name;
        bool in_order;
        std::optional<int> colour_outside_its_state;
        BandSpan band;
        std::vector<std::size_t> read;
    } cases[] = {
        {"a band in the middle", true, std::nullopt, {pts(40), pts(60), true, true, Tags::Dropped},
         joined({{0, line_of(7)}, paragraphs(8, 12), {line_of(19), 121}})},
        {"tags left out", true, std::nullopt, {pts(40), pts(60), true, true, Tags::Ignored},
         joined({{0, line_of(7)}, paragraphs(8, 12), {line_of(19), 121}})},
        {"the first band", true, std::nullopt, {Pt{}, pts(20), false, true, Tags::Dropped},
         joined({{0}, paragraphs(0, 4), {line_of(19), 121}})},
        {"the last band", true, std::nullopt, {pts(80), pts(100), true, false, Tags::Dropped},
         joined({{0, line_of(15)}, paragraphs(16, 20), {121}})},
        {"the only band", true, std::nullopt, {Pt{}, pts(100), false, false, Tags::Dropped}, all},
        {"an empty band", true, std::nullopt, {pts(200), pts(300), true, true, Tags::Dropped},
         {0, line_of(19), 121}},
        {"a colour set outside a paragraph's state", true, 2, {pts(40), pts(60), true, true, Tags::Dropped},
         joined({{0, line_of(1)}, paragraphs(2, 3), {line_of(7)}, paragraphs(8, 12), {line_of(19), 121}})},
        {"tags kept", true, std::nullopt, {pts(40), pts(60), true, true, Tags::Kept}, all},
        {"drawn out of order", false, std::nullopt, {pts(40), pts(60), true, true, Tags::Dropped}, all},
    };
    for (const auto& c : cases) {
        const Cell cell = cell_of_paragraphs(c.in_order, c.colour_outside_its_state);
        const BandSkipIndex index(cell.commands, cell.lines, {}, {}, Pt{});
        EXPECT_EQ(index.commands_to_read(c.band), c.read) << c.name;
    }
}

// Lines of 12 pt (a quarter of it, 3 pt, of descenders), given in no order: one from 0, one from
// 30, beside it (a cell of the same row) one from 40, and one from 54, among the descenders of
// the line from 40.
TEST(LineCutIndex, CutsMoveUpOutOfTheLinesTheyCross) {
    std::vector<CompiledTextSpan> lines;
    for (const int top : {30, 0, 54, 40}) lines.push_back(CompiledTextSpan{lines.size(), pts(top), pts(top + 12)});
    const LineCutIndex index(lines);
    const struct {
        double cut;
        double chosen;
    } cases[] = {
        {-5, -5},      // above every line
        {0, 0},        // at a line's top
        {14, 0},       // among the first line's descenders
        {15.5, 15.5},  // below them
        {35, 30},      // in the line from 30
        {44, 30},      // among its descenders and in the line from 40
        {50, 30},      // in the line from 40, whose top the line from 30 crosses in turn
        {60, 54},      // in the line from 54: descenders alone do not move a cut moved once
        {200, 200},    // below every line
    };
    for (const auto& c : cases) {
        const Pt cut = canvas::pt_from_milli(static_cast<std::int64_t>(c.cut * 1000));
        EXPECT_EQ(index.cut_between_lines(cut), canvas::pt_from_milli(static_cast<std::int64_t>(c.chosen * 1000)))
            << c.cut;
    }
    EXPECT_EQ(LineCutIndex(std::vector<CompiledTextSpan>{}).cut_between_lines(pts(7)), pts(7));
}

TEST(LineCutIndex, TellsWhetherAWholeLineLiesBetweenTwoPoints) {
    std::vector<CompiledTextSpan> lines;
    for (const int top : {30, 0, 54, 40}) lines.push_back(CompiledTextSpan{lines.size(), pts(top), pts(top + 12)});
    const LineCutIndex index(lines);
    // Each line's descenders reach 3 pt under its baseline.
    const struct {
        int from;
        int to;
        bool holds;
        bool holds_with_descent;
    } cases[] = {
        {0, 12, true, false},    // exactly one line's em box
        {0, 11, false, false},   // its baseline below the end
        {0, 15, true, true},     // with its descenders
        {1, 42, true, false},    // the line from 30 only: the one from 0 starts above
        {1, 41, false, false},   // nor that one whole
        {31, 51, false, false},  // the line from 40 ends below, the one from 30 starts above
        {31, 52, true, false},   // the line from 40
        {31, 55, true, true},    // with its descenders
        {60, 200, false, false}, // below every line's top
        {-10, 200, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.holds_line(pts(c.from), pts(c.to)), c.holds) << c.from << " " << c.to;
        EXPECT_EQ(index.holds_line_with_descent(pts(c.from), pts(c.to)), c.holds_with_descent) << c.from << " " << c.to;
    }
    EXPECT_FALSE(LineCutIndex(std::vector<CompiledTextSpan>{}).holds_line(pts(0), pts(100)));
    EXPECT_FALSE(LineCutIndex(std::vector<CompiledTextSpan>{}).holds_line_with_descent(pts(0), pts(100)));
}

// Lines an earlier fragment showed (reaching no further down than the point it parted the lines
// at) are none of the window's own.
TEST(LineCutIndex, LinesShownBeforeAreNotHeld) {
    std::vector<CompiledTextSpan> lines;
    for (const int top : {0, 6, 12, 18}) lines.push_back(CompiledTextSpan{lines.size(), pts(top), pts(top + 12)});
    const LineCutIndex index(lines);
    const struct {
        int shown_before;
        int to;
        bool holds;
        bool holds_with_descent;
    } cases[] = {
        {15, 18, true, false},   // the line from 6, its foot at 21 below the point
        {21, 18, false, false},  // that one shown too
        {21, 24, true, false},   // the line from 12
        {21, 27, true, true},    // with its descenders
        {33, 30, false, false},  // every line whose em box ends by 30 shown
    };
    for (const auto& c : cases) {
        const WindowStart window{pts(0), pts(c.shown_before)};
        EXPECT_EQ(index.holds_line(window, pts(c.to)), c.holds) << c.shown_before << " " << c.to;
        EXPECT_EQ(index.holds_line_with_descent(window, pts(c.to)), c.holds_with_descent) << c.shown_before << " " << c.to;
    }
}

}  // namespace
}  // namespace qm::layout::test
