// The contract JSON reader on arbitrary bytes: a tree or a ParseError, never a crash, a hang
// or a panic. Whatever reads must also hold the invariants the registry views rely on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audit_contract/json_reader.h"
#include "base/panic.h"

namespace {

std::size_t count_nodes(const qm::audit_contract::JsonValue& value) {
    std::size_t count = 1;
    if (const auto* array = value.as_array())
        for (const auto& element : *array) count += count_nodes(element);
    if (const auto* object = value.as_object())
        for (const auto& [key, member] : *object) {
            QM_VERIFY(value.get(key) == &member);
            count += count_nodes(member);
        }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = qm::audit_contract::parse_json_document(text);
    if (result.is_ok()) {
        // Every node takes at least one byte of the text.
        QM_VERIFY(count_nodes(result.value()) <= size);
    } else {
        QM_VERIFY(result.error().offset <= size);
        QM_VERIFY(!result.error().message.empty());
    }
    return 0;
}
