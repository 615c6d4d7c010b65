#include "canvas/page_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

CanvasCommand size_marker(std::string value) { return Meta{"__qm_page_size", std::move(value)}; }
CanvasCommand presentation(std::string value) {
    return Meta{"__qm_page_presentation", std::move(value)};
}

TEST(PageInfoSize, LastValidMarkerWins) {
    const Pt fallback_w = pts(612);
    const Pt fallback_h = pts(792);
    struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        Pt width, height;
    };
    const Case cases[] = {
        {"empty list", {}, fallback_w, fallback_h},
        {"later marker wins", {size_marker("100000,200000"), size_marker("300000,400000")}, pts(300), pts(400)},
        {"invalid last marker is skipped", {size_marker("612000,792000"), size_marker("abc,100")}, pts(612), pts(792)},
        {"no valid marker", {size_marker("abc,100")}, fallback_w, fallback_h},
        {"extra comma", {size_marker("612000,792000,5")}, fallback_w, fallback_h},
        {"leading space", {size_marker(" 612000,792000")}, fallback_w, fallback_h},
        {"empty height", {size_marker("612000,")}, fallback_w, fallback_h},
        {"no comma", {size_marker("612000")}, fallback_w, fallback_h},
        {"sign alone", {size_marker("-,5")}, fallback_w, fallback_h},
        {"decimal point", {size_marker("1.5,5")}, fallback_w, fallback_h},
        {"beyond 64 bits", {size_marker("9223372036854775808,1000")}, fallback_w, fallback_h},
        {"plus sign", {size_marker("+612000,792000")}, pts(612), pts(792)},
        {"negative width", {size_marker("-1000,2000")}, pts(-1), pts(2)},
        {"saturates", {size_marker("9223372036854775807,1000")}, Pt::from_raw(INT64_MAX), pts(1)},
        {"smallest i64", {size_marker("-9223372036854775808,1000")}, Pt::from_raw(INT64_MIN), pts(1)},
        {"longer key", {Meta{"__qm_page_size_x", "1000,1000"}}, fallback_w, fallback_h},
        {"shorter key", {Meta{"__qm_page_siz", "1000,1000"}}, fallback_w, fallback_h},
        {"not a Meta", {DrawString{Pt{}, Pt{}, "__qm_page_size"}}, fallback_w, fallback_h},
    };
    for (const auto& c : cases) {
        const PageInfo info = page_info_from_commands(c.commands, fallback_w, fallback_h);
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
    }
}

TEST(PageInfoPresentation, MarksBleedAndOrientation) {
    struct Case {
        const char* value;
        Pt bleed;
        bool crop, cross;
        PageOrientation orientation;
        Pt media_width, media_height;
    };
    const auto up = PageOrientation::Upright;
    const Case cases[] = {
        {"0,1,0,0", Pt{}, true, false, up, pts(112), pts(212)},
        {"9000,0,0,1", pts(9), false, false, PageOrientation::RotateLeft, pts(218), pts(118)},
        {"8000,1,1,2", pts(8), true, true, PageOrientation::RotateRight, pts(216), pts(116)},
        {"-5000,0,0,0", Pt{}, false, false, up, pts(100), pts(200)},
        {"3000,0,1,0", pts(3), false, true, up, pts(112), pts(212)},
        {"6000,yes,1,0", pts(6), false, true, up, pts(112), pts(212)},
        {"6000,true,,0", pts(6), false, false, up, pts(112), pts(212)},
    };
    for (const auto& c : cases) {
        const std::vector<CanvasCommand> commands = {size_marker("100000,200000"), presentation(c.value)};
        const PageInfo info = page_info_from_commands(commands, pts(1), pts(1));
        EXPECT_EQ(info.width, pts(100)) << c.value;
        EXPECT_EQ(info.height, pts(200)) << c.value;
        EXPECT_EQ(info.bleed, c.bleed) << c.value;
        EXPECT_EQ(info.crop_marks, c.crop) << c.value;
        EXPECT_EQ(info.cross_marks, c.cross) << c.value;
        EXPECT_EQ(info.orientation, c.orientation) << c.value;
        EXPECT_EQ(info.media_width, c.media_width) << c.value;
        EXPECT_EQ(info.media_height, c.media_height) << c.value;
    }
}

TEST(PageInfoPresentation, MalformedMarkersAreIgnored) {
    const char* const values[] = {"6000,1,1,3", "6000,1,1",  "6000,1,1,2,", "6000,1,1,22",
                                  "6000,1,1,",  "x,1,1,0",   "",            "6000,1,1,-"};
    const PageInfo none{pts(100), pts(200), pts(100), pts(200), Pt{}, PageOrientation::Upright,
                        false, false};
    for (const char* value : values) {
        const std::vector<CanvasCommand> commands = {size_marker("100000,200000"), presentation(value)};
        EXPECT_EQ(page_info_from_commands(commands, pts(1), pts(1)), none) << value;
    }
}

TEST(PageInfoPresentation, InvalidLastMarkerFallsBackToAnEarlierOne) {
    const std::vector<CanvasCommand> commands = {presentation("9000,1,0,1"), presentation("bad"),
                                                 size_marker("100000,200000")};
    const PageInfo info = page_info_from_commands(commands, pts(1), pts(1));
    EXPECT_EQ(info.bleed, pts(9));
    EXPECT_EQ(info.orientation, PageOrientation::RotateLeft);
    EXPECT_EQ(effective_bleed(info), pts(9));
}

TEST(PageInfoMedia, SumsSaturateAndFallbackHasNoBleed) {
    const PageInfo empty = page_info_from_commands(std::vector<CanvasCommand>{}, pts(10), pts(20));
    EXPECT_EQ(empty.media_width, pts(10));
    EXPECT_EQ(empty.media_height, pts(20));
    const std::vector<CanvasCommand> commands = {size_marker("9223372036854775807,0"),
                                                 presentation("1000,1,0,0")};
    const PageInfo info = page_info_from_commands(commands, pts(1), pts(1));
    EXPECT_EQ(info.media_width, Pt::from_raw(INT64_MAX));
    EXPECT_EQ(info.media_height, pts(12));
    const Page page{commands};
    EXPECT_EQ(page_info_from_commands(page, pts(1), pts(1)), info);
}

}  // namespace
}  // namespace qm::canvas
