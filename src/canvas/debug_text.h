#pragma once
// Debug text of display-list values: `Kind { field: value, ... }`, Pt as "Pt(I32F32(raw))",
// options as None / Some(x), lists as [a, b], texts quoted, f32 in the shortest form that reads
// back. The form is frozen: ids and signatures hash it, and equal values give equal text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"

namespace qm::canvas {

std::string debug_text(const Color& color);
std::string debug_text(BlendMode mode);
std::string debug_text(const Size& size);
std::string debug_text(const Shading& shading);
std::string debug_text(const PaintFilterSpec& filter);
std::string debug_text(const TableSemanticNode& node);
std::string debug_text(const CanvasCommand& command);
std::string debug_text(const std::vector<CanvasCommand>& commands);
std::string debug_text(const Page& page);
std::string debug_text(const Document& document);

// Appends the debug text of a command to out (no intermediate strings).
void append_debug_text(std::string& out, const CanvasCommand& command);

// While one is alive, debug text made on its thread writes each shared text as '#' and a digest
// of the text, read once per shared copy: a fingerprint of many pages that draw one large image
// source then reads the source once instead of quoting it per draw. Not for the frozen form.
class SharedTextDigests {
public:
    SharedTextDigests();
    ~SharedTextDigests();
    SharedTextDigests(const SharedTextDigests&) = delete;
    SharedTextDigests& operator=(const SharedTextDigests&) = delete;

    std::uint64_t digest(const SharedString& text);
    // Shared copies whose text was read so far.
    std::size_t texts_read() const noexcept { return digests_.size(); }

private:
    std::unordered_map<const std::string*, std::uint64_t> digests_;
    SharedTextDigests* outer_;
};

// The quoted form used for texts: backslash before '"' and '\\'; \t, \r, \n and \0 for tab,
// carriage return, line feed and NUL; \u{hex} for other ASCII control bytes. Other bytes are
// copied as they are.
void append_quoted(std::string& out, std::string_view text);

// The shortest decimal text that reads back as the same f32 ("0.1", "nan", "-inf").
void append_f32(std::string& out, float value);

}  // namespace qm::canvas
