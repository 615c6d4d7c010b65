// Arbitrary declaration blocks through the property dispatch and the known-loss audit: the
// block as a style attribute, and the whole input as the value of the property its first byte
// selects, so that every setter sees every input. A result or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "css/declarations.h"
#include "style/dispatch.h"
#include "style/known_loss.h"

namespace {

class DiscardingSink final : public qm::style::KnownLossSink {
public:
    void add_count(std::string_view, std::uint64_t) override {}
    void known_loss(const qm::style::KnownLoss&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qm::canvas::Pt width = qm::canvas::pt_from_f32(612), height = qm::canvas::pt_from_f32(792);
    qm::style::SpecifiedStyle block = qm::style::SpecifiedStyle::new_unset();
    if (auto declarations = qm::css::parse_declaration_block(text)) {
        for (const auto& declaration : declarations.value()) {
            (void)qm::style::dispatch_declaration(block, declaration, width, height);
        }
        DiscardingSink sink;
        qm::style::audit_declarations(declarations.value(), ".fuzz", sink);
    }
    if (size > 0) {
        const auto names = qm::style::property_names();
        const std::string_view name = names[data[0] % names.size()];
        const qm::css::Declaration whole{std::string(name), std::string(text.substr(1)), 0};
        qm::style::SpecifiedStyle one = block;
        (void)qm::style::dispatch_declaration(one, whole, width, height);
        (void)one.is_all_unset();
    }
    return 0;
}
