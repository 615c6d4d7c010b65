#include "page_analysis/drawing_bbox.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using test::pt;

std::string shown(const std::optional<canvas::Rect>& box) {
    if (!box) return "none";
    const auto f = [](Pt p) { return std::to_string(canvas::pt_to_milli(p)); };
    return f(box->x) + "," + f(box->y) + "," + f(box->width) + "," + f(box->height);
}

std::string milli_box(double x, double y, double w, double h) {
    return shown(canvas::Rect{pt(x), pt(y), pt(w), pt(h)});
}

TEST(DrawingBbox, WhatCountsAndWhatDoesNot) {
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    const struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        std::string box;
    } cases[] = {
        {"empty", {}, "none"},
        {"state only", {canvas::SetFillColor{}, canvas::SetLineWidth{pt(3)}}, "none"},
        {"path never painted", {canvas::MoveTo{pt(0), pt(0)}, canvas::LineTo{pt(10), pt(10)}}, "none"},
        {"clip consumes the path",
         {canvas::MoveTo{pt(0), pt(0)}, canvas::LineTo{pt(100), pt(100)}, canvas::ClipPath{}, canvas::Fill{}},
         "none"},
        {"clips do not cut", {canvas::ClipRect{pt(0), pt(0), pt(10), pt(10)}, canvas::DrawRect{pt(5), pt(5), pt(100), pt(100)}},
         milli_box(5, 5, 100, 100)},
        {"stroke without its width",
         {canvas::SetLineWidth{pt(10)}, canvas::MoveTo{pt(10), pt(20)}, canvas::LineTo{pt(30), pt(40)}, canvas::Stroke{}},
         milli_box(10, 20, 20, 20)},
        {"control points count",
         {canvas::MoveTo{pt(0), pt(0)}, canvas::CurveTo{pt(100), pt(200), pt(-50), pt(10), pt(20), pt(20)}, canvas::Fill{}},
         milli_box(-50, 0, 150, 200)},
        {"negative size normalised", {canvas::DrawRect{pt(10), pt(20), pt(-30), pt(-40)}}, milli_box(-20, -20, 30, 40)},
        {"scale pivots on the page bottom",
         {canvas::Scale{2.0f, 3.0f}, canvas::DrawRect{pt(10), pt(20), pt(30), pt(40)}}, milli_box(20, -1540, 60, 120)},
        {"quarter turn", {canvas::Rotate{quarter}, canvas::DrawRect{pt(10), pt(20), pt(30), pt(40)}},
         milli_box(740, 810, 40, 30)},
        {"restore undoes the move",
         {canvas::SaveState{}, canvas::Translate{pt(100), pt(200)}, canvas::RestoreState{},
          canvas::DrawRect{pt(10), pt(20), pt(30), pt(40)}},
         milli_box(10, 20, 30, 40)},
        {"unbalanced restore is ignored",
         {canvas::Translate{pt(100), pt(0)}, canvas::RestoreState{}, canvas::DrawRect{pt(10), pt(20), pt(30), pt(40)}},
         milli_box(110, 20, 30, 40)},
        // Helvetica without a registry, a b d e (and é) 556 and c 500 thousandths of an em: 2724
        // at 12 pt; characters, not bytes.
        {"string one size tall", {canvas::DrawString{pt(10), pt(20), "abcd\xC3\xA9"}}, milli_box(10, 20, 32.688, 12)},
        {"string at its font size",
         {canvas::SetFontSize{pt(10)}, canvas::DrawString{pt(10), pt(20), "abcde"}}, milli_box(10, 20, 27.24, 10)},
        {"transformed string from the bottom edge",
         {canvas::DrawStringTransformed{pt(10), pt(20), "abcde", 1.0f, 0.0f, 0.0f, 1.0f}},
         milli_box(10, 768, 32.688, 12)},
        {"flipped transformed string",
         {canvas::DrawStringTransformed{pt(10), pt(20), "abcde", 1.0f, 0.0f, 0.0f, -1.0f}},
         milli_box(10, 780, 32.688, 12)},
        {"glyph run padded by the size", {canvas::DrawGlyphRun{pt(10), pt(20), {1, 2}, {}}}, milli_box(-2, 8, 24, 24)},
        {"glyph run pad at least 1 pt",
         {canvas::SetFontSize{pt(0.5)}, canvas::DrawGlyphRun{pt(10), pt(20), {1}, {}}}, milli_box(9, 19, 2, 2)},
        {"bold run offsets and stroke",
         {canvas::DrawSyntheticBoldGlyphRun{pt(10), pt(20), {1, 2}, {{pt(5), pt(0)}, {pt(6), pt(0)}},
                                            {{pt(0), pt(100)}}, pt(2)}},
         milli_box(-3, 7, 37, 126)},
        {"bbox marker ignores the transform",
         {canvas::Translate{pt(50), pt(50)}, canvas::Meta{"__qm_bbox", "1000,2000,30000,40000,tail"}},
         milli_box(1, 2, 30, 40)},
        {"bbox marker with white space", {canvas::Meta{"__qm_bbox", " 1000,2000,30000,40000"}}, "none"},
        {"bbox marker with three pieces", {canvas::Meta{"__qm_bbox", "1000,2000,30000"}}, "none"},
        {"bbox marker not an integer", {canvas::Meta{"__qm_bbox", "1000.5,2000,30000,40000"}}, "none"},
        {"bbox marker empty piece", {canvas::Meta{"__qm_bbox", "1000,,30000,40000"}}, "none"},
        {"bbox marker negative width", {canvas::Meta{"__qm_bbox", "1000,2000,-30000,40000"}}, milli_box(1, 2, 0, 40)},
        {"form contents are not walked",
         {canvas::DefineForm{"f", pt(10), pt(10), {canvas::DrawRect{pt(0), pt(0), pt(500), pt(500)}}},
          canvas::DrawForm{pt(1), pt(2), pt(3), pt(4), "f"}},
         milli_box(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(drawing_bbox_from_commands(c.commands, pt(800), nullptr)), c.box) << c.name;
    }
}

}  // namespace
}  // namespace qm::page_analysis
