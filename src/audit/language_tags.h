#pragma once
// Language tags as BCP 47 defines them (RFC 5646): the syntax of §2.1, the grandfathered tags of
// §2.2.8, and for a two-letter primary language subtag the ISO 639-1 codes of the IANA Language
// Subtag Registry. Three-letter primary subtags (ISO 639-2/3, thousands of them) and the script,
// region and variant subtags are checked for their form only.

#include <string_view>

namespace qm::audit {

// Whether the trimmed value is a language tag; matching ignores ASCII case (RFC 5646 §2.1.1).
[[nodiscard]] bool is_valid_language_tag(std::string_view value);

}  // namespace qm::audit
