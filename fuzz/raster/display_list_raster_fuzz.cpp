// Random display lists painted to PNG: every command sequence gives page images or an error,
// never a crash, a hang or a panic. Input: a byte stream read as commands, one opcode byte
// each followed by the bytes of its values (signed 16-bit numbers, in tenths of a point for
// lengths); a missing byte reads as 0. Forms nest through DefineForm, whose content is the next
// few commands.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../input_budget.h"
#include "raster/page_images.h"

namespace {

using namespace qm::canvas;

constexpr std::size_t kMaxCommands = 512;
constexpr int kMaxFormNesting = 4;

class CommandReader {
public:
    explicit CommandReader(std::span<const std::uint8_t> data) : data_(data) {}
    bool done() const { return at_ >= data_.size(); }
    std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    float number() {
        const auto hi = byte(), lo = byte();
        return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo))) / 10.0f;
    }
    Pt length() { return pt_from_f32(number()); }
    Color color() { return {byte() / 255.0f, byte() / 255.0f, byte() / 255.0f}; }
    std::string id() { return std::string(1, static_cast<char>('a' + byte() % 4)); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

void read_commands(CommandReader& in, std::vector<CanvasCommand>& out, std::size_t& budget, int nesting, std::size_t count) {
    for (std::size_t n = 0; n < count && budget > 0 && !in.done(); ++n, --budget) {
        switch (in.byte() % 26) {
            case 0: out.push_back(SaveState{}); break;
            case 1: out.push_back(RestoreState{}); break;
            case 2: out.push_back(Translate{in.length(), in.length()}); break;
            case 3: out.push_back(Scale{in.number(), in.number()}); break;
            case 4: out.push_back(Rotate{in.number()}); break;
            case 5: out.push_back(ConcatMatrix{in.number(), in.number(), in.number(), in.number(), in.length(), in.length()}); break;
            case 6: out.push_back(SetFillColor{in.color()}); break;
            case 7: out.push_back(SetStrokeColor{in.color()}); break;
            case 8: out.push_back(SetLineWidth{in.length()}); break;
            case 9: out.push_back(SetDash{{in.length(), in.length(), in.length()}, in.length()}); break;
            case 10: out.push_back(SetOpacity{in.byte() / 255.0f, in.byte() / 255.0f}); break;
            case 11: out.push_back(SetBlendMode{static_cast<BlendMode>(in.byte() % 20)}); break;
            case 12: out.push_back(ClipRect{in.length(), in.length(), in.length(), in.length()}); break;
            case 13: out.push_back(MoveTo{in.length(), in.length()}); break;
            case 14: out.push_back(LineTo{in.length(), in.length()}); break;
            case 15: out.push_back(CurveTo{in.length(), in.length(), in.length(), in.length(), in.length(), in.length()}); break;
            case 16: out.push_back(ClosePath{}); break;
            case 17: out.push_back(Fill{}); break;
            case 18: out.push_back(Stroke{}); break;
            case 19: out.push_back(DrawRect{in.length(), in.length(), in.length(), in.length()}); break;
            case 20: {
                Shading shading;
                shading.value = Shading::Radial{in.number(), in.number(), in.number(), in.number(), in.number(), in.number(),
                                                {{0, in.color(), 1}, {in.byte() / 255.0f, in.color(), 0.5f}}, in.byte() % 2 == 1};
                out.push_back(ShadingFill{std::move(shading)});
                break;
            }
            case 21: {
                const std::string id = in.id();
                const Pt w = in.length(), h = in.length();
                const std::size_t inner = in.byte() % 8;
                std::vector<CanvasCommand> content;
                if (nesting < kMaxFormNesting) read_commands(in, content, budget, nesting + 1, inner);
                if (in.byte() % 2 == 0) {
                    out.push_back(DefineForm{id, w, h, std::move(content)});
                } else {
                    out.push_back(DefineIsolatedForm{id, w, h, std::move(content)});
                }
                break;
            }
            case 22: out.push_back(DrawForm{in.length(), in.length(), in.length(), in.length(), in.id()}); break;
            case 23: {
                PaintFilterSpec filter;
                filter.blur_radius = in.length();
                filter.saturate = in.number();
                if (in.byte() % 2 == 1) filter.operations.push_back({FilterOperation::Blur{in.length()}});
                out.push_back(DrawFilteredForm{in.length(), in.length(), in.length(), in.length(), in.id(), filter, false});
                break;
            }
            case 24:
                out.push_back(DrawMaskedForm{in.length(), in.length(), in.length(), in.length(), in.id(),
                                             {{in.id(), static_cast<MaskMode>(in.byte() % 3),
                                               static_cast<MaskComposite>(in.byte() % 5)}}});
                break;
            default: out.push_back(SetLineJoin{static_cast<std::uint8_t>(in.byte() % 4)}); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CommandReader in(std::span<const std::uint8_t>(data, size));
    std::vector<std::vector<CanvasCommand>> pages(2);
    std::size_t budget = kMaxCommands;
    for (auto& page : pages) read_commands(in, page, budget, 0, kMaxCommands);
    const Document doc = document_from_page_commands(Size{pt_from_f32(64), pt_from_f32(48)}, std::move(pages));
    const auto pngs = qm::raster::render_commands_to_png(doc, {72, false, true}, nullptr, nullptr);
    if (pngs.is_ok()) qm::fuzz::budget_pixels(qm::fuzz::png_pixels(pngs.value()));
    return 0;
}
