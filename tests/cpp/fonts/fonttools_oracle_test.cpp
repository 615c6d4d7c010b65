// Real faces and our subsets of them, checked against fontTools: tests/fixtures/fonts/check_subset.py
// reads the same files and compares what it finds with what we wrote down (cmap over every code
// point, advances, face metrics, glyph outlines), and opens every subset to compare each kept
// glyph with the original. Skipped when python3 or fontTools is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audit_contract/json_reader.h"
#include "font_builder.h"
#include "fonts/cmap.h"
#include "fonts/glyph_query.h"
#include "fonts/registry.h"
#include "fonts/subset.h"

namespace qm::fonts {
namespace {

namespace fs = std::filesystem;
using audit_contract::JsonValue;
using test::ByteVec;

constexpr const char* kSystemFontRoot = "/usr/share/fonts";
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
constexpr std::uint32_t kSupplementarySampleStride = 251;
constexpr std::uint32_t kCmapChunks = 8;

// ---------------------------------------------------------------------------------------------
// Files

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qm_fonttools_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] bool ok() const { return !path_.empty(); }
    [[nodiscard]] std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// The first file of that name under the system font tree, directories walked in sorted order.
std::optional<std::string> locate_system_font(const std::string& file_name) {
    std::error_code ec;
    std::vector<std::string> hits;
    for (auto it = fs::recursive_directory_iterator(kSystemFontRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == file_name) hits.push_back(it->path().string());
    if (hits.empty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

std::string fixture_path(const std::string& name) { return std::string(QM_FIXTURES_DIR) + "/fonts/" + name; }

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// ---------------------------------------------------------------------------------------------
// A JSON text written by hand: the checker only needs numbers, strings, arrays and objects.

class JsonOut {
public:
    JsonOut& raw(std::string_view s) {
        text_.append(s);
        return *this;
    }
    JsonOut& str(std::string_view s) {
        text_ += '"';
        for (char c : s) {
            if (c == '"' || c == '\\') text_ += '\\';
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                text_ += buf;
                continue;
            }
            text_ += c;
        }
        text_ += '"';
        return *this;
    }
    JsonOut& num(std::int64_t v) { return raw(std::to_string(v)); }
    JsonOut& num(float v) {
        if (!std::isfinite(v)) return raw("null");
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        return raw(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    }
    JsonOut& key(std::string_view k) {
        str(k);
        return raw(":");
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Our readings of one face

const char* segment_letter(SegmentKind kind) {
    switch (kind) {
        case SegmentKind::MoveTo: return "M";
        case SegmentKind::LineTo: return "L";
        case SegmentKind::QuadTo: return "Q";
        case SegmentKind::CurveTo: return "C";
        case SegmentKind::Close: return "Z";
    }
    return "?";
}

std::size_t segment_values(SegmentKind kind) {
    switch (kind) {
        case SegmentKind::MoveTo:
        case SegmentKind::LineTo: return 2;
        case SegmentKind::QuadTo: return 4;
        case SegmentKind::CurveTo: return 6;
        case SegmentKind::Close: return 0;
    }
    return 0;
}

template <typename T, std::size_t N>
void write_int_array(JsonOut& j, const std::array<T, N>& values) {
    j.raw("[");
    for (std::size_t i = 0; i < N; ++i) {
        if (i) j.raw(",");
        j.num(static_cast<std::int64_t>(values[i]));
    }
    j.raw("]");
}

void write_metrics(JsonOut& j, const FontMetrics& m, const FaceWidthTable& t) {
    j.raw("{");
    j.key("units_per_em").num(std::int64_t{m.units_per_em}).raw(",");
    j.key("ascender_units").num(std::int64_t{m.ascender_units}).raw(",");
    j.key("descender_units").num(std::int64_t{m.descender_units}).raw(",");
    j.key("ascender").num(std::int64_t{m.ascender}).raw(",");
    j.key("descender").num(std::int64_t{m.descender}).raw(",");
    j.key("line_gap").num(std::int64_t{m.line_gap}).raw(",");
    j.key("cap_height").num(std::int64_t{m.cap_height}).raw(",");
    j.key("bbox");
    write_int_array(j, m.bbox);
    j.raw(",");
    j.key("underline");
    if (m.underline) {
        j.raw("[").num(std::int64_t{m.underline->position}).raw(",").num(std::int64_t{m.underline->thickness}).raw("]");
    } else {
        j.raw("null");
    }
    j.raw(",");
    if (m.strikeout) {
        j.key("strikeout").raw("[").num(std::int64_t{m.strikeout->position}).raw(",");
        j.num(std::int64_t{m.strikeout->size}).raw("],");
    }
    j.key("italic_angle").num(std::int64_t{m.italic_angle}).raw(",");
    j.key("is_fixed_pitch").raw(m.is_fixed_pitch ? "true" : "false").raw(",");
    j.key("weight_class").num(std::int64_t{m.weight_class}).raw(",");
    j.key("is_cff").raw(m.is_cff ? "true" : "false").raw(",");
    j.key("glyph_ids");
    write_int_array(j, t.glyph_ids);
    j.raw(",");
    j.key("advances");
    write_int_array(j, t.advances);
    j.raw(",");
    j.key("widths");
    write_int_array(j, t.widths);
    j.raw(",");
    j.key("kerning").raw("{");
    const auto pairs = t.kerning.sorted_entries();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) j.raw(",");
        j.key(std::to_string(pairs[i].pair.left) + "," + std::to_string(pairs[i].pair.right))
            .num(std::int64_t{pairs[i].value});
    }
    j.raw("}}");
}

// One face as a request entry: where fontTools finds it, and what we read from our copy.
struct FaceReading {
    std::string label;
    std::string path;                        // the file fontTools opens
    std::optional<std::uint32_t> font_number;  // for a collection
    std::uint32_t outline_stride = 1;        // compare every n-th glyph's outline
    std::uint32_t cmap_last = kLastCodePoint;  // compare the cmap up to this code point
};

// Our mappings of the code points lo..hi to glyphs, through the per-face index that renders use.
// The face-level lookup answers the BMP, where nearly all mappings lie; a million calls of it
// above the BMP would dominate the test's time, so there the Unicode subtables are asked directly
// and the face-level lookup is held to them at each mapped code point and on a sample of the rest.
struct CmapChunk {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> mapped;
    std::vector<std::string> problems;
};

CmapChunk cmap_chunk(const FaceCmap& cmap, Bytes font_data, std::uint32_t lo, std::uint32_t hi) {
    CmapChunk out;
    for (std::uint32_t cp = lo; cp <= hi; ++cp) {
        if (cp <= 0xFFFF) {
            if (auto g = face_cmap_glyph(cmap, font_data, cp)) out.mapped.emplace_back(cp, *g);
            continue;
        }
        std::optional<std::uint16_t> direct;
        for (const CmapSubtableLocation& sub : cmap.unicode)
            if ((direct = cmap_lookup_glyph(face_cmap_subtable(font_data, sub), cp))) break;
        if (direct || cp % kSupplementarySampleStride == 0) {
            if (face_cmap_glyph(cmap, font_data, cp) != direct) {
                char text[64];
                std::snprintf(text, sizeof text, "U+%04X: face lookup and subtable lookup differ", cp);
                out.problems.emplace_back(text);
            }
        }
        if (direct) out.mapped.emplace_back(cp, *direct);
    }
    return out;
}

// Every code point up to `last`, in chunks run side by side (the readers only read).
std::vector<std::pair<std::uint32_t, std::uint16_t>> face_cmap(const SfntTableDirectory& dir, std::uint32_t last,
                                                               std::vector<std::string>& problems) {
    const FaceCmap cmap = read_face_cmap(dir);
    const std::uint32_t span = last / kCmapChunks + 1;
    std::vector<std::future<CmapChunk>> chunks;
    for (std::uint32_t lo = 0; lo <= last; lo += span) {
        const std::uint32_t hi = std::min(last, lo + span - 1);
        chunks.push_back(std::async(std::launch::async, [&, lo, hi] { return cmap_chunk(cmap, dir.font_data, lo, hi); }));
    }
    std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
    for (auto& chunk : chunks) {
        CmapChunk c = chunk.get();
        out.insert(out.end(), c.mapped.begin(), c.mapped.end());
        problems.insert(problems.end(), c.problems.begin(), c.problems.end());
    }
    return out;
}

// Appends the face entry; returns the number of outlines written, or nothing when the face
// cannot be registered or read. Disagreements among our own readers go to `problems`.
std::optional<std::size_t> write_face(JsonOut& j, const FaceReading& face, ByteVec bytes,
                                      const std::string& register_name, std::vector<std::string>& problems) {
    FontRegistry registry;
    if (!register_font_data(registry, std::move(bytes), register_name, FontSourceKind::ConfiguredFontFile).is_ok())
        return std::nullopt;
    const FontFaceEntry& entry = registry.faces.back();
    const std::string family = entry.face_name;
    if (font_registry_lookup(registry, family) != &entry) return std::nullopt;
    // A collection face must be the one fontTools is asked about.
    if (face.font_number && !entry.source_label.ends_with("#" + std::to_string(*face.font_number)))
        return std::nullopt;
    auto dir = parse_sfnt_face_tables(entry.font_data(), 0);
    if (!dir) return std::nullopt;
    const TableReader maxp = sfnt_table_reader(*dir, make_tag("maxp"));
    if (maxp.size() < 6) return std::nullopt;
    const std::uint16_t num_glyphs = *maxp.u16(4);

    j.raw("{");
    j.key("label").str(face.label).raw(",");
    j.key("path").str(face.path).raw(",");
    j.key("font_number");
    if (face.font_number) j.num(std::int64_t{*face.font_number});
    else j.raw("null");
    j.raw(",");
    j.key("num_glyphs").num(std::int64_t{num_glyphs}).raw(",");
    j.key("cmap_last").num(std::int64_t{face.cmap_last}).raw(",");

    j.key("cmap").raw("[");
    bool first = true;
    for (const auto& [cp, g] : face_cmap(*dir, face.cmap_last, problems)) {
        if (!first) j.raw(",");
        first = false;
        j.raw("[").num(std::int64_t{cp}).raw(",").num(std::int64_t{g}).raw("]");
    }
    j.raw("],");

    j.key("advances").raw("[");
    for (std::uint32_t g = 0; g < num_glyphs; ++g) {
        if (g) j.raw(",");
        auto advance = hmtx_advance_width(*dir, static_cast<std::uint16_t>(g));
        if (advance) j.num(std::int64_t{*advance});
        else j.raw("null");
    }
    j.raw("],");

    j.key("metrics");
    write_metrics(j, entry.metrics, entry.width_table());
    j.raw(",");

    std::size_t outlines = 0;
    j.key("outlines").raw("{");
    for (std::uint32_t g = 0; g < num_glyphs; g += face.outline_stride) {
        if (outlines++) j.raw(",");
        j.key(std::to_string(g));
        auto outline = font_glyph_outline(registry, family, static_cast<std::uint16_t>(g));
        if (!outline) {
            j.raw("null");
            continue;
        }
        j.raw("[");
        for (std::size_t s = 0; s < outline->segments.size(); ++s) {
            const GlyphOutlineSegment& seg = outline->segments[s];
            if (s) j.raw(",");
            j.raw("[").str(segment_letter(seg.kind));
            for (std::size_t k = 0; k < segment_values(seg.kind); ++k) j.raw(",").num(seg.v[k]);
            j.raw("]");
        }
        j.raw("]");
    }
    j.raw("}}");
    return outlines;
}

// ---------------------------------------------------------------------------------------------
// Running the checker

struct CheckerRun {
    std::optional<std::string> skip;
    std::vector<std::string> problems;
    std::uint64_t faces_checked = 0;
    std::uint64_t glyphs_compared = 0;
    std::uint64_t subsets_checked = 0;
    std::uint64_t subset_glyphs_compared = 0;
};

std::uint64_t count_field(const JsonValue& v, std::string_view key) {
    const JsonValue* f = v.get(key);
    if (!f || !f->as_number() || f->as_number()->kind() != audit_contract::JsonNumber::Kind::Unsigned) return 0;
    return f->as_number()->as_unsigned();
}

// Why the oracle cannot run here, asked before any work is done.
std::optional<std::string> oracle_unavailable() {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0) return "python3 is not installed";
    if (std::system("python3 -c 'import fontTools' > /dev/null 2>&1") != 0) return "fontTools is not installed";
    return std::nullopt;
}

// Runs the checker over the request; a failure to run or to parse its answer is a problem.
CheckerRun run_checker(const TempDir& dir, const std::string& request) {
    CheckerRun run;
    const std::string request_path = dir.file("request.json"), out_path = dir.file("answer.json"),
                      err_path = dir.file("stderr.txt");
    if (!write_text(request_path, request)) {
        run.problems.push_back("cannot write the request");
        return run;
    }
    const std::string command = "python3 " + shell_quote(fixture_path("check_subset.py")) + " " +
                                shell_quote(request_path) + " > " + shell_quote(out_path) + " 2> " +
                                shell_quote(err_path);
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.problems.push_back("checker failed (status " + std::to_string(status) + "): " + read_text(err_path));
        return run;
    }
    const std::string answer = read_text(out_path);
    auto parsed = audit_contract::parse_json_document(answer);
    if (!parsed.is_ok()) {
        run.problems.push_back("checker answer is not JSON: " + answer.substr(0, 200));
        return run;
    }
    const JsonValue& v = *parsed;
    if (const JsonValue* skip = v.get("skip"); skip && skip->as_string()) {
        run.skip = *skip->as_string();
        return run;
    }
    const JsonValue* problems = v.get("problems");
    if (!problems || !problems->as_array()) {
        run.problems.push_back("checker answer has no problem list");
        return run;
    }
    for (const JsonValue& p : *problems->as_array())
        run.problems.push_back(p.as_string() ? *p.as_string() : std::string("(not a string)"));
    run.faces_checked = count_field(v, "faces_checked");
    run.glyphs_compared = count_field(v, "glyphs_compared");
    run.subsets_checked = count_field(v, "subsets_checked");
    run.subset_glyphs_compared = count_field(v, "subset_glyphs_compared");
    return run;
}

// ots-sanitize (Debian opentype-sanitizer) is the validator that refuses fonts a browser or a
// PDF consumer would choke on; its account of a refused font, or nothing when it accepts it.
bool sanitizer_available() { return std::system("command -v ots-sanitize > /dev/null 2>&1") == 0; }

std::optional<std::string> sanitizer_refusal(const TempDir& dir, const std::string& font_path) {
    const std::string out_path = dir.file("ots.txt");
    const std::string command = "ots-sanitize " + shell_quote(font_path) + " > " + shell_quote(out_path) + " 2>&1";
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return "status " + std::to_string(status) + ": " + read_text(out_path);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// ---------------------------------------------------------------------------------------------
// The faces

struct FaceCase {
    const char* label;
    const char* system_file;     // under the system font tree, or nullptr for a fixture
    const char* fixture_file;    // under tests/fixtures/fonts
    const char* collection_face;  // the name that picks a collection's face
    std::optional<std::uint32_t> font_number;
    std::uint32_t outline_stride;
};

const FaceCase kFaceCases[] = {
    {"DejaVu Sans", "DejaVuSans.ttf", nullptr, nullptr, std::nullopt, 1},
    {"Liberation Sans", "LiberationSans-Regular.ttf", nullptr, nullptr, std::nullopt, 1},
    {"Nimbus Sans (CFF)", "NimbusSans-Regular.otf", nullptr, nullptr, std::nullopt, 1},
    {"Cantarell (CFF)", "Cantarell-Regular.otf", nullptr, nullptr, std::nullopt, 1},
    {"Standard Symbols (CFF)", "StandardSymbolsPS.otf", nullptr, nullptr, std::nullopt, 1},
    {"WenQuanYi collection face 0", "wqy-microhei.ttc", nullptr, "WenQuanYi Micro Hei", 0u, 97},
    {"WenQuanYi collection face 1", "wqy-microhei.ttc", nullptr, "WenQuanYi Micro Hei Mono", 1u, 97},
    {"small CFF fixture", nullptr, "small_cff.otf", nullptr, std::nullopt, 1},
    {"small CFF2 fixture", nullptr, "small_cff2.otf", nullptr, std::nullopt, 1},
};

std::optional<std::string> face_case_path(const FaceCase& c) {
    if (c.fixture_file) return fixture_path(c.fixture_file);
    return locate_system_font(c.system_file);
}

TEST(FontToolsOracle, RealFacesMatchCmapsMetricsAndOutlines) {
    if (auto reason = oracle_unavailable()) GTEST_SKIP() << *reason;
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    JsonOut j;
    j.raw("{").key("faces").raw("[");
    std::size_t faces = 0, outlines = 0;
    std::vector<std::string> own;
    for (const FaceCase& c : kFaceCases) {
        auto path = face_case_path(c);
        ASSERT_TRUE(path.has_value()) << "missing font " << (c.system_file ? c.system_file : c.fixture_file);
        ByteVec bytes = test::read_file(*path);
        ASSERT_FALSE(bytes.empty()) << *path;
        if (faces) j.raw(",");
        const FaceReading reading{c.label, *path, c.font_number, c.outline_stride};
        auto written = write_face(j, reading, std::move(bytes), c.collection_face ? c.collection_face : *path, own);
        ASSERT_TRUE(written.has_value()) << c.label << ": we cannot read the face";
        ++faces;
        outlines += *written;
    }
    j.raw("]}");
    EXPECT_TRUE(own.empty()) << joined(own);
    const CheckerRun run = run_checker(tmp, j.text());
    if (run.skip) GTEST_SKIP() << *run.skip;
    EXPECT_TRUE(run.problems.empty()) << joined(run.problems);
    // The checker saw every face and every outline we wrote.
    EXPECT_EQ(run.faces_checked, faces);
    EXPECT_EQ(run.glyphs_compared, outlines);
}

// ---------------------------------------------------------------------------------------------
// Subsets

enum FaceIndex : std::size_t {
    kFaceDejaVu = 0,
    kFaceLiberation = 1,
    kFaceNimbus = 2,
    kFaceCantarell = 3,
    kFaceStandardSymbols = 4,
    kFaceWqy0 = 5,
    kFaceWqy1 = 6
};

struct SubsetCase {
    const char* label;
    std::size_t face;  // into kFaceCases
    std::u32string_view text;
    std::vector<std::uint16_t> extra_glyphs;
    bool symbol_cmap_only = false;  // the face's Unicode 'cmap' replaced by a (3,0) one
};

const SubsetCase kSubsetCases[] = {
    {"DejaVu Sans, plain Latin", kFaceDejaVu, U"Hello, world! 0123", {}},
    // Precomposed letters are composite glyphs; 60000 lies beyond the face's glyphs.
    {"DejaVu Sans, composites", kFaceDejaVu, U"ÀÁÂÃÄÅÇÈÉÊËÌÍÏÑÒÓÔÕÖØÙÚÛÜÝàáâãäåçèéêëìíïñòóôõöùúûüýÿĀāĂăĄąĆćǺǻ", {60000}},
    {"DejaVu Sans, Greek, Cyrillic, maths", kFaceDejaVu, U"ΑΒΓΔαβγδΰЖжЙй∑∫√≠≤ﬁ", {}},
    {"DejaVu Sans, notdef only", kFaceDejaVu, U"", {}},
    {"Liberation Sans, Latin", kFaceLiberation, U"Quick brown fox ÄÖÜäöüß€ Ǻǻ", {}},
    {"Nimbus Sans, Latin and accents", kFaceNimbus, U"Hello ÀÉÎÕÜàéîõüßÆæŒœ", {}},
    {"Cantarell, Latin", kFaceCantarell, U"Cantarell quick ÁÉáé 2026", {}},
    // Subsets whose glyphs no character maps to keep a 'cmap' all the same.
    {"Cantarell, notdef only", kFaceCantarell, U"", {}},
    {"Cantarell, glyphs without characters", kFaceCantarell, U"", {333, 975, 976}},
    {"Standard Symbols, symbol cmap only", kFaceStandardSymbols, U"ABab", {}, true},
    {"WenQuanYi face 0, CJK", kFaceWqy0, U"中文字体测试 Hello", {}},
    {"WenQuanYi face 1, CJK", kFaceWqy1, U"等宽字体 Mono 123", {}},
};

TEST(FontToolsOracle, SubsetsOpenAndKeepOutlines) {
    if (auto reason = oracle_unavailable()) GTEST_SKIP() << *reason;
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    JsonOut subsets, faces;
    std::size_t subset_count = 0, face_count = 0, outlines = 0;
    std::vector<std::string> own;
    std::vector<std::pair<std::string, std::string>> written_subsets;  // label, file
    for (const SubsetCase& c : kSubsetCases) {
        const FaceCase& fc = kFaceCases[c.face];
        auto path = face_case_path(fc);
        ASSERT_TRUE(path.has_value()) << "missing font " << fc.system_file;
        ByteVec face_bytes = test::read_file(*path);
        if (c.symbol_cmap_only) {
            face_bytes = test::symbol_only_cff_face();
            path = tmp.file("symbol_only" + std::to_string(subset_count) + ".otf");
            ASSERT_TRUE(write_file(*path, face_bytes)) << *path;
        }
        FontRegistry registry;
        const std::string name = fc.collection_face ? fc.collection_face : *path;
        ASSERT_TRUE(register_font_data(registry, std::move(face_bytes), name, FontSourceKind::ConfiguredFontFile).is_ok())
            << c.label;
        const FontFaceEntry& entry = registry.faces.back();
        auto dir = parse_sfnt_face_tables(entry.font_data(), 0);
        ASSERT_TRUE(dir.is_ok()) << c.label;
        const auto fallback = best_cmap_subtable(*dir);
        std::set<std::uint16_t> used(c.extra_glyphs.begin(), c.extra_glyphs.end());
        for (char32_t ch : c.text) {
            auto g = char_to_glyph(*dir, fallback, static_cast<std::uint32_t>(ch));
            ASSERT_TRUE(g.has_value()) << c.label << ": no glyph for U+" << std::hex << static_cast<std::uint32_t>(ch);
            used.insert(*g);
        }

        std::vector<std::uint8_t> data;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> glyph_map;
        if (entry.metrics.is_cff) {
            auto subset = subset_registered_cff_font(registry, entry.face_name, used);
            ASSERT_NE(subset, nullptr) << c.label;
            data = subset->font_data;
            glyph_map.assign(subset->glyph_map.begin(), subset->glyph_map.end());
        } else {
            auto subset = subset_registered_font(registry, entry.face_name, used);
            ASSERT_NE(subset, nullptr) << c.label;
            data = subset->font_data;
        }
        const std::string subset_path = tmp.file("subset" + std::to_string(subset_count) + (entry.metrics.is_cff ? ".otf" : ".ttf"));
        ASSERT_TRUE(write_file(subset_path, data)) << subset_path;
        written_subsets.emplace_back(c.label, subset_path);

        if (subset_count++) subsets.raw(",");
        subsets.raw("{").key("label").str(c.label).raw(",");
        subsets.key("original").str(*path).raw(",");
        subsets.key("font_number");
        if (fc.font_number) subsets.num(std::int64_t{*fc.font_number});
        else subsets.raw("null");
        subsets.raw(",").key("subset").str(subset_path).raw(",");
        subsets.key("renumbered").raw(entry.metrics.is_cff ? "true" : "false").raw(",");
        subsets.key("kept").raw("[");
        bool first = true;
        for (std::uint16_t g : used) {
            if (!first) subsets.raw(",");
            first = false;
            subsets.num(std::int64_t{g});
        }
        subsets.raw("],").key("glyph_map").raw("[");
        for (std::size_t i = 0; i < glyph_map.size(); ++i) {
            if (i) subsets.raw(",");
            subsets.raw("[").num(std::int64_t{glyph_map[i].first}).raw(",").num(std::int64_t{glyph_map[i].second}).raw("]");
        }
        subsets.raw("]}");

        // Our own reader must agree with fontTools on the subset as well. The whole code space
        // was compared on the originals; here the BMP is enough.
        if (face_count++) faces.raw(",");
        const FaceReading reading{std::string(c.label) + " (our subset)", subset_path, std::nullopt, 1, 0xFFFF};
        auto written = write_face(faces, reading, data, subset_path, own);
        ASSERT_TRUE(written.has_value()) << c.label << ": we cannot read our own subset";
        outlines += *written;
    }
    EXPECT_TRUE(own.empty()) << joined(own);
    const bool sanitizer = sanitizer_available();
    if (sanitizer)
        for (const auto& [label, file] : written_subsets)
            if (auto refusal = sanitizer_refusal(tmp, file)) ADD_FAILURE() << label << ": ots-sanitize refuses the subset, " << *refusal;
    const std::string request = "{\"subsets\":[" + subsets.text() + "],\"faces\":[" + faces.text() + "]}";
    const CheckerRun run = run_checker(tmp, request);
    if (run.skip) GTEST_SKIP() << *run.skip;
    EXPECT_TRUE(run.problems.empty()) << joined(run.problems);
    EXPECT_EQ(run.subsets_checked, subset_count);
    EXPECT_GT(run.subset_glyphs_compared, subset_count);
    EXPECT_EQ(run.faces_checked, face_count);
    EXPECT_EQ(run.glyphs_compared, outlines);
    if (!sanitizer) GTEST_SKIP() << "ots-sanitize is not installed (Debian opentype-sanitizer): subsets not validated";
}

}  // namespace
}  // namespace qm::fonts
