#include "pdfcontent/soft_mask_transfer.h"

#include <array>
#include <span>
#include <utility>

#include "pdfcontent/functions.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using canvas::SvgFilterInput;
using canvas::SvgFilterPrimitive;

namespace {

// Rows R, G, B, A of five columns: the four channel factors and the offset.
using ColorMatrix = std::array<float, 20>;

canvas::PaintFilterSpec srgb_filter(std::vector<SvgFilterPrimitive> primitives) {
    canvas::SvgFilterProgram program;
    program.linear_rgb = false;
    for (SvgFilterPrimitive& primitive : primitives) program.nodes.push_back({std::move(primitive), std::nullopt});
    canvas::PaintFilterSpec filter;
    filter.operations.push_back(canvas::FilterOperation{canvas::FilterOperation::Svg{std::move(program)}});
    return filter;
}

}  // namespace

std::optional<std::vector<float>> soft_mask_transfer_table(const pdfread::PdfDocument& doc,
                                                           const pdfread::PdfDictionary& mask,
                                                           pdfread::PdfReadScope* scope) {
    const pdfread::PdfObject* entry = pdfread::dictionary_get(mask, "TR");
    if (entry == nullptr) return std::nullopt;
    const pdfread::PdfObject* resolved = pdf_resolved(doc, *entry);
    if (resolved == nullptr || resolved->as_name() != nullptr) return std::nullopt;
    auto function = parse_pdf_function(doc, *entry, scope);
    if (function.is_err() || function.value()->inputs != 1) return std::nullopt;
    const PdfFunction& f = *function.value();
    std::vector<float> table(kSoftMaskTransferSamples);
    std::vector<float> out(f.outputs);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const float in = static_cast<float>(i) / static_cast<float>(table.size() - 1);
        evaluate_pdf_function(f, std::span<const float>(&in, 1), out);
        table[i] = out[0];
    }
    return table;
}

canvas::PaintFilterSpec alpha_as_white_filter() {
    ColorMatrix white{};
    for (std::size_t row = 0; row < 3; ++row) white[row * 5 + 4] = 1;
    white[3 * 5 + 3] = 1;
    return srgb_filter({SvgFilterPrimitive{SvgFilterPrimitive::ColorMatrix{SvgFilterInput{SvgFilterInput::SourceGraphic{}}, white}}});
}

canvas::PaintFilterSpec luminosity_transfer_filter(std::vector<float> table) {
    ColorMatrix gray{};
    for (std::size_t row = 0; row < 3; ++row) {
        gray[row * 5 + 0] = 0.2125f;
        gray[row * 5 + 1] = 0.7154f;
        gray[row * 5 + 2] = 0.0721f;
    }
    gray[3 * 5 + 4] = 1;
    const canvas::SvgTransferFunction mapped{canvas::SvgTransferFunction::Table{std::move(table)}};
    const SvgFilterInput previous{SvgFilterInput::Previous{}};
    return srgb_filter({SvgFilterPrimitive{SvgFilterPrimitive::ColorMatrix{SvgFilterInput{SvgFilterInput::SourceGraphic{}}, gray}},
                        SvgFilterPrimitive{SvgFilterPrimitive::ComponentTransfer{previous, {mapped, mapped, mapped, {}}}}});
}

}  // namespace qm::pdfcontent
