#include "pdfcontent/functions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "base/numeric.h"
#include "base/packed_bits.h"
#include "pdfread/filters.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using pdfread::PdfDictionary;
using pdfread::PdfDocument;
using pdfread::PdfObject;

namespace {

Err<std::string> function_error(std::string message) { return make_err(std::move(message)); }

float clip_to_interval(float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return std::min(std::max(v, std::min(lo, hi)), std::max(lo, hi));
}

// y for x on the line through (x0, y0) and (x1, y1); y0 when the x interval is empty.
float map_interval(float x, float x0, float x1, float y0, float y1) {
    if (x1 == x0) return y0;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// A count in a dictionary: a non-negative integer (a whole real is accepted).
std::optional<std::uint32_t> count_value(float v) {
    if (!std::isfinite(v) || v < 0 || v > 4294967295.0f || std::floor(v) != v) return std::nullopt;
    return saturating_cast<std::uint32_t>(v);
}

Result<PdfFunctionRef, std::string> parse_function(const PdfDocument& doc, const PdfObject& object,
                                                   std::uint32_t depth, pdfread::PdfReadScope* scope);

// ---- Sampled functions ----

Result<SampledFunction, std::string> parse_sampled(const PdfDocument& doc, const pdfread::PdfStream* stream,
                                                   PdfFunction& function, pdfread::PdfReadScope* scope) {
    if (!stream) return function_error("a sampled function must be a stream");
    const PdfDictionary& dict = stream->dict;
    const std::uint32_t m = function.inputs;
    const std::uint32_t n = function.outputs;
    if (m > kMaxSampledInputs) return function_error("sampled function has too many inputs");
    SampledFunction sampled;
    const auto bits = pdf_number_entry(doc, dict, "BitsPerSample");
    const std::optional<std::uint32_t> bps = bits ? count_value(*bits) : std::nullopt;
    if (!bps || (*bps != 1 && *bps != 2 && *bps != 4 && *bps != 8 && *bps != 12 && *bps != 16 && *bps != 24 &&
                 *bps != 32))
        return function_error("sampled function has an invalid BitsPerSample");
    sampled.bits_per_sample = *bps;
    const auto size = pdf_number_array_entry(doc, dict, "Size");
    if (!size || size->size() < m) return function_error("sampled function needs a Size per input");
    std::uint64_t count = n;
    for (std::uint32_t i = 0; i < m; ++i) {
        const std::optional<std::uint32_t> s = count_value((*size)[i]);
        if (!s || *s == 0) return function_error("sampled function has an invalid Size");
        sampled.size.push_back(*s);
        const std::optional<std::size_t> product = checked_mul(count, *s);
        if (!product || *product > (std::uint64_t{1} << 40)) return function_error("sampled function is too large");
        count = *product;
    }
    auto encode = pdf_number_array_entry(doc, dict, "Encode");
    if (!encode || encode->size() < 2 * m) {
        encode.emplace();
        for (std::uint32_t s : sampled.size) {
            encode->push_back(0);
            encode->push_back(static_cast<float>(s - 1));
        }
    }
    encode->resize(2 * m);
    sampled.encode = std::move(*encode);
    auto decode = pdf_number_array_entry(doc, dict, "Decode");
    if (!decode || decode->size() < 2 * n) decode = function.range;
    decode->resize(2 * n);
    sampled.decode = std::move(*decode);
    auto data = pdfread::pdf_decode_stream(*stream, scope);
    if (data.is_err()) return function_error("sampled function data cannot be decoded");
    // The samples are read in place: the table is never expanded, however large Size is.
    if (count * sampled.bits_per_sample > std::uint64_t{data->size()} * 8)
        return function_error("sampled function has too little data");
    sampled.samples = std::make_shared<const std::vector<std::uint8_t>>(std::move(*data));
    return sampled;
}

// Sample k as a fraction of the largest sample value; the data holds every sample (checked).
double sample_fraction(const SampledFunction& f, std::uint64_t k) {
    const std::uint32_t bps = f.bits_per_sample;
    const std::uint32_t value = read_packed_bits(f.samples->data(), k * bps, bps);
    const double max = std::ldexp(1.0, static_cast<int>(bps)) - 1;
    return static_cast<double>(value) / max;
}

void evaluate_sampled(const PdfFunction& function, const SampledFunction& f, std::span<const float> in,
                      std::span<float> out) {
    const std::uint32_t m = function.inputs;
    const std::uint32_t n = function.outputs;
    std::array<std::uint64_t, kMaxSampledInputs> lower{}, stride{};
    std::array<double, kMaxSampledInputs> fraction{};
    std::array<bool, kMaxSampledInputs> has_next{};
    std::uint64_t step = n;
    for (std::uint32_t i = 0; i < m; ++i) {
        const float x = clip_to_interval(i < in.size() ? in[i] : 0.0f, function.domain[2 * i], function.domain[2 * i + 1]);
        const float top = static_cast<float>(f.size[i] - 1);
        const float e = clip_to_interval(map_interval(x, function.domain[2 * i], function.domain[2 * i + 1], f.encode[2 * i],
                                         f.encode[2 * i + 1]),
                             0, top);
        const float whole = std::floor(e);
        lower[i] = saturating_cast<std::uint64_t>(whole);
        fraction[i] = e - whole;
        has_next[i] = lower[i] + 1 < f.size[i] && fraction[i] > 0;
        stride[i] = step;
        step *= f.size[i];
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        // Multilinear interpolation over the corners of the cell.
        double sum = 0;
        for (std::uint32_t corner = 0; corner < (1u << m); ++corner) {
            double weight = 1;
            std::uint64_t index = j;
            bool skip = false;
            for (std::uint32_t i = 0; i < m; ++i) {
                const bool upper = (corner >> i) & 1u;
                if (upper && !has_next[i]) {
                    skip = true;
                    break;
                }
                weight *= upper ? fraction[i] : (has_next[i] ? 1 - fraction[i] : 1);
                index += (lower[i] + (upper ? 1 : 0)) * stride[i];
            }
            if (skip || weight == 0) continue;
            sum += weight * sample_fraction(f, index);
        }
        const float value = static_cast<float>(f.decode[2 * j] + sum * (f.decode[2 * j + 1] - f.decode[2 * j]));
        out[j] = value;
    }
}

// ---- Exponential functions ----

Result<ExponentialFunction, std::string> parse_exponential(const PdfDocument& doc, const PdfDictionary& dict,
                                                           PdfFunction& function) {
    ExponentialFunction f;
    const auto exponent = pdf_number_entry(doc, dict, "N");
    if (!exponent || !std::isfinite(*exponent)) return function_error("exponential function needs N");
    f.exponent = *exponent;
    f.c0 = pdf_number_array_entry(doc, dict, "C0").value_or(std::vector<float>{0});
    f.c1 = pdf_number_array_entry(doc, dict, "C1").value_or(std::vector<float>{1});
    if (f.c0.empty() || f.c0.size() != f.c1.size()) return function_error("exponential function has mismatched C0 and C1");
    if (f.c0.size() > kMaxFunctionOutputs) return function_error("function has too many outputs");
    if (function.inputs != 1) return function_error("exponential function must have one input");
    function.outputs = static_cast<std::uint32_t>(f.c0.size());
    return f;
}

void evaluate_exponential(const PdfFunction& function, const ExponentialFunction& f, std::span<const float> in,
                          std::span<float> out) {
    const float x = clip_to_interval(in.empty() ? 0.0f : in[0], function.domain[0], function.domain[1]);
    const float p = x == 0 && f.exponent == 0 ? 1.0f : std::pow(x, f.exponent);
    for (std::uint32_t j = 0; j < function.outputs; ++j) out[j] = f.c0[j] + p * (f.c1[j] - f.c0[j]);
}

// ---- Stitching functions ----

Result<StitchingFunction, std::string> parse_stitching(const PdfDocument& doc, const PdfDictionary& dict,
                                                       PdfFunction& function, std::uint32_t depth,
                                                       pdfread::PdfReadScope* scope) {
    if (function.inputs != 1) return function_error("stitching function must have one input");
    const PdfObject* functions = pdf_entry(doc, dict, "Functions");
    const pdfread::PdfArray* array = functions ? functions->as_array() : nullptr;
    if (!array || array->empty()) return function_error("stitching function needs Functions");
    StitchingFunction f;
    for (const PdfObject& element : *array) {
        PdfFunctionRef child = TRY(parse_function(doc, element, depth + 1, scope));
        if (child->inputs != 1) return function_error("stitched functions must have one input");
        if (!f.functions.empty() && child->outputs != f.functions.front()->outputs)
            return function_error("stitched functions differ in their outputs");
        f.functions.push_back(std::move(child));
    }
    const std::size_t k = f.functions.size();
    auto bounds = pdf_number_array_entry(doc, dict, "Bounds");
    if (!bounds || bounds->size() != k - 1) return function_error("stitching function needs k - 1 Bounds");
    auto encode = pdf_number_array_entry(doc, dict, "Encode");
    if (!encode || encode->size() < 2 * k) return function_error("stitching function needs 2k Encode values");
    encode->resize(2 * k);
    f.bounds = std::move(*bounds);
    f.encode = std::move(*encode);
    function.outputs = f.functions.front()->outputs;
    return f;
}

void evaluate_stitching(const PdfFunction& function, const StitchingFunction& f, std::span<const float> in,
                        std::span<float> out) {
    const float d0 = function.domain[0], d1 = function.domain[1];
    const float x = clip_to_interval(in.empty() ? 0.0f : in[0], d0, d1);
    const std::size_t k = f.functions.size();
    std::size_t i = 0;
    while (i + 1 < k && x >= f.bounds[i]) ++i;
    const float lo = i == 0 ? d0 : f.bounds[i - 1];
    const float hi = i + 1 == k ? d1 : f.bounds[i];
    const float e = map_interval(x, lo, hi, f.encode[2 * i], f.encode[2 * i + 1]);
    evaluate_pdf_function(*f.functions[i], std::span<const float>(&e, 1), out);
}

// ---- PostScript calculator functions ----

using Code = CalculatorOp::Code;

struct NamedOperator {
    std::string_view name;
    Code code;
};

constexpr NamedOperator kCalculatorOperators[] = {
    {"abs", Code::Abs},         {"add", Code::Add},       {"atan", Code::Atan},   {"ceiling", Code::Ceiling},
    {"cos", Code::Cos},         {"cvi", Code::Cvi},       {"cvr", Code::Cvr},     {"div", Code::Div},
    {"exp", Code::Exp},         {"floor", Code::Floor},   {"idiv", Code::Idiv},   {"ln", Code::Ln},
    {"log", Code::Log},         {"mod", Code::Mod},       {"mul", Code::Mul},     {"neg", Code::Neg},
    {"round", Code::Round},     {"sin", Code::Sin},       {"sqrt", Code::Sqrt},   {"sub", Code::Sub},
    {"truncate", Code::Truncate}, {"and", Code::And},     {"bitshift", Code::Bitshift}, {"eq", Code::Eq},
    {"false", Code::False},     {"ge", Code::Ge},         {"gt", Code::Gt},       {"le", Code::Le},
    {"lt", Code::Lt},           {"ne", Code::Ne},         {"not", Code::Not},     {"or", Code::Or},
    {"true", Code::True},       {"xor", Code::Xor},       {"copy", Code::Copy},   {"dup", Code::Dup},
    {"exch", Code::Exch},       {"index", Code::Index},   {"pop", Code::Pop},     {"roll", Code::Roll},
};

bool is_calculator_delimiter(char c) {
    return c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' ||
           c == '%';
}

class CalculatorParser {
public:
    explicit CalculatorParser(std::string_view text) : text_(text) {}

    Result<std::vector<CalculatorOp>, std::string> parse() {
        if (next_token() != "{") return function_error("calculator program must begin with {");
        std::vector<CalculatorOp> program = TRY(parse_block(0));
        if (!next_token().empty()) return function_error("calculator program has text after its closing }");
        return program;
    }

private:
    // The tokens of one block up to and including its closing brace.
    Result<std::vector<CalculatorOp>, std::string> parse_block(std::uint32_t depth) {
        if (depth > kMaxFunctionDepth) return function_error("calculator program nests too deeply");
        std::vector<CalculatorOp> code;
        std::vector<std::vector<CalculatorOp>> pending;  // blocks waiting for if / ifelse
        for (;;) {
            const std::string_view token = next_token();
            if (token.empty()) return function_error("calculator program lacks a closing }");
            if (token == "}") break;
            if (!pending.empty() && token != "{" && token != "if" && token != "ifelse")
                return function_error("calculator block not followed by if or ifelse");
            if (token == "{") {
                pending.push_back(TRY(parse_block(depth + 1)));
                if (pending.size() > 2) return function_error("calculator program has a stray block");
                continue;
            }
            if (token == "if" || token == "ifelse") {
                const std::size_t blocks = token == "if" ? 1 : 2;
                if (pending.size() != blocks) return function_error("calculator " + std::string(token) + " without its blocks");
                const bool has_else = blocks == 2;
                const std::size_t true_size = pending[0].size() + (has_else ? 1 : 0);
                code.push_back(CalculatorOp{Code::JumpIfFalse, 0, false, static_cast<std::uint32_t>(true_size)});
                code.insert(code.end(), pending[0].begin(), pending[0].end());
                if (has_else) {
                    code.push_back(CalculatorOp{Code::Jump, 0, false, static_cast<std::uint32_t>(pending[1].size())});
                    code.insert(code.end(), pending[1].begin(), pending[1].end());
                }
                pending.clear();
            } else {
                code.push_back(TRY(parse_operator(token)));
            }
            if (code.size() > kMaxCalculatorOperators) return function_error("calculator program is too long");
        }
        if (!pending.empty()) return function_error("calculator block not followed by if or ifelse");
        return code;
    }

    Result<CalculatorOp, std::string> parse_operator(std::string_view token) {
        for (const NamedOperator& named : kCalculatorOperators)
            if (named.name == token) return CalculatorOp{named.code, 0, false, 0};
        // A number: integers stay integers, everything else is real.
        std::string text(token);
        char* end = nullptr;
        const bool integer = text.find_first_of(".eE") == std::string::npos;
        const double value = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !std::isfinite(value))
            return function_error("calculator program has an unknown operator " + text);
        return CalculatorOp{Code::Push, value, integer, 0};
    }

    std::string_view next_token() {
        for (;;) {
            while (pos_ < text_.size() && is_calculator_delimiter(text_[pos_]) && text_[pos_] != '{' &&
                   text_[pos_] != '}' && text_[pos_] != '%')
                ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
                continue;
            }
            break;
        }
        if (pos_ >= text_.size()) return {};
        const std::size_t start = pos_;
        if (text_[pos_] == '{' || text_[pos_] == '}') return text_.substr(pos_++, 1);
        while (pos_ < text_.size() && !is_calculator_delimiter(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

struct CalcValue {
    double v = 0;
    enum class Type : std::uint8_t { Int, Real, Bool } type = Type::Real;
};

class CalculatorMachine {
public:
    bool run(const std::vector<CalculatorOp>& program) {
        for (std::size_t pc = 0; pc < program.size(); ++pc) {
            const CalculatorOp& op = program[pc];
            switch (op.code) {
                case Code::Push:
                    if (!push({op.value, op.integer ? CalcValue::Type::Int : CalcValue::Type::Real})) return false;
                    break;
                case Code::Jump: pc += op.skip; break;
                case Code::JumpIfFalse: {
                    CalcValue c;
                    if (!pop(c) || c.type != CalcValue::Type::Bool) return false;
                    if (c.v == 0) pc += op.skip;
                    break;
                }
                default:
                    if (!execute(op.code)) return false;
            }
        }
        return true;
    }

    std::size_t size() const { return count_; }
    double at(std::size_t i) const { return stack_[i].v; }
    void push_input(float v) { push({v, CalcValue::Type::Real}); }

private:
    bool push(CalcValue value) {
        if (count_ >= kMaxCalculatorStack) return false;
        stack_[count_++] = value;
        return true;
    }
    bool pop(CalcValue& value) {
        if (count_ == 0) return false;
        value = stack_[--count_];
        return true;
    }
    bool pop_number(double& v, bool& integer) {
        CalcValue value;
        if (!pop(value) || value.type == CalcValue::Type::Bool) return false;
        v = value.v;
        integer = value.type == CalcValue::Type::Int;
        return true;
    }
    bool pop_int(std::int64_t& v) {
        CalcValue value;
        if (!pop(value) || value.type != CalcValue::Type::Int) return false;
        v = saturating_cast<std::int64_t>(value.v);
        return true;
    }
    bool push_number(double v, bool integer) {
        if (!std::isfinite(v)) return false;
        return push({v, integer ? CalcValue::Type::Int : CalcValue::Type::Real});
    }
    bool push_bool(bool b) { return push({b ? 1.0 : 0.0, CalcValue::Type::Bool}); }

    bool unary(double (*fn)(double), bool keep_integer) {
        double a;
        bool ai;
        if (!pop_number(a, ai)) return false;
        return push_number(fn(a), ai && keep_integer);
    }
    bool arithmetic(Code code) {
        double b, a;
        bool bi, ai;
        if (!pop_number(b, bi) || !pop_number(a, ai)) return false;
        const bool integer = ai && bi;
        switch (code) {
            case Code::Add: return push_number(a + b, integer);
            case Code::Sub: return push_number(a - b, integer);
            case Code::Mul: return push_number(a * b, integer);
            case Code::Div: return b != 0 && push_number(a / b, false);
            case Code::Exp: return push_number(std::pow(a, b), false);
            case Code::Atan: {
                if (a == 0 && b == 0) return false;
                double degrees = std::atan2(a, b) * 180.0 / std::numbers::pi;
                if (degrees < 0) degrees += 360;
                return push_number(degrees, false);
            }
            default: return false;
        }
    }
    bool integer_binary(Code code) {
        std::int64_t b, a;
        if (!pop_int(b) || !pop_int(a)) return false;
        switch (code) {
            case Code::Idiv: return b != 0 && push_number(static_cast<double>(a / b), true);
            case Code::Mod: return b != 0 && push_number(static_cast<double>(a % b), true);
            case Code::Bitshift: {
                const auto ua = static_cast<std::uint32_t>(a);
                const std::uint32_t shifted = b >= 32 || b <= -32 ? 0u : b >= 0 ? ua << b : ua >> -b;
                return push_number(static_cast<double>(static_cast<std::int32_t>(shifted)), true);
            }
            default: return false;
        }
    }
    bool logical(Code code) {
        CalcValue b, a;
        if (!pop(b) || !pop(a) || (a.type == CalcValue::Type::Bool) != (b.type == CalcValue::Type::Bool)) return false;
        if (a.type == CalcValue::Type::Bool) {
            const bool x = a.v != 0, y = b.v != 0;
            return push_bool(code == Code::And ? (x && y) : code == Code::Or ? (x || y) : (x != y));
        }
        if (a.type != CalcValue::Type::Int || b.type != CalcValue::Type::Int) return false;
        const auto x = saturating_cast<std::int64_t>(a.v), y = saturating_cast<std::int64_t>(b.v);
        return push_number(static_cast<double>(code == Code::And ? (x & y) : code == Code::Or ? (x | y) : (x ^ y)),
                           true);
    }
    bool compare(Code code) {
        CalcValue b, a;
        if (!pop(b) || !pop(a)) return false;
        if ((a.type == CalcValue::Type::Bool) != (b.type == CalcValue::Type::Bool)) {
            return (code == Code::Eq || code == Code::Ne) && push_bool(code == Code::Ne);
        }
        switch (code) {
            case Code::Eq: return push_bool(a.v == b.v);
            case Code::Ne: return push_bool(a.v != b.v);
            case Code::Ge: return push_bool(a.v >= b.v);
            case Code::Gt: return push_bool(a.v > b.v);
            case Code::Le: return push_bool(a.v <= b.v);
            case Code::Lt: return push_bool(a.v < b.v);
            default: return false;
        }
    }

    bool execute(Code code) {
        switch (code) {
            case Code::Abs: return unary([](double a) { return std::fabs(a); }, true);
            case Code::Neg: return unary([](double a) { return -a; }, true);
            case Code::Ceiling: return unary([](double a) { return std::ceil(a); }, true);
            case Code::Floor: return unary([](double a) { return std::floor(a); }, true);
            case Code::Round: return unary([](double a) { return std::floor(a + 0.5); }, true);
            case Code::Truncate: return unary([](double a) { return std::trunc(a); }, true);
            case Code::Cos: return unary([](double a) { return std::cos(a * std::numbers::pi / 180.0); }, false);
            case Code::Sin: return unary([](double a) { return std::sin(a * std::numbers::pi / 180.0); }, false);
            case Code::Sqrt: {
                double a;
                bool ai;
                return pop_number(a, ai) && a >= 0 && push_number(std::sqrt(a), false);
            }
            case Code::Ln:
            case Code::Log: {
                double a;
                bool ai;
                if (!pop_number(a, ai) || a <= 0) return false;
                return push_number(code == Code::Ln ? std::log(a) : std::log10(a), false);
            }
            case Code::Cvi: {
                double a;
                bool ai;
                return pop_number(a, ai) && push_number(std::trunc(a), true);
            }
            case Code::Cvr: {
                double a;
                bool ai;
                return pop_number(a, ai) && push_number(a, false);
            }
            case Code::Add:
            case Code::Sub:
            case Code::Mul:
            case Code::Div:
            case Code::Exp:
            case Code::Atan: return arithmetic(code);
            case Code::Idiv:
            case Code::Mod:
            case Code::Bitshift: return integer_binary(code);
            case Code::And:
            case Code::Or:
            case Code::Xor: return logical(code);
            case Code::Not: {
                CalcValue a;
                if (!pop(a)) return false;
                if (a.type == CalcValue::Type::Bool) return push_bool(a.v == 0);
                if (a.type != CalcValue::Type::Int) return false;
                return push_number(static_cast<double>(~saturating_cast<std::int64_t>(a.v)), true);
            }
            case Code::Eq:
            case Code::Ne:
            case Code::Ge:
            case Code::Gt:
            case Code::Le:
            case Code::Lt: return compare(code);
            case Code::True: return push_bool(true);
            case Code::False: return push_bool(false);
            case Code::Dup: return count_ > 0 && push(stack_[count_ - 1]);
            case Code::Pop: {
                CalcValue a;
                return pop(a);
            }
            case Code::Exch: {
                if (count_ < 2) return false;
                std::swap(stack_[count_ - 1], stack_[count_ - 2]);
                return true;
            }
            case Code::Copy: {
                std::int64_t n;
                if (!pop_int(n) || n < 0 || static_cast<std::uint64_t>(n) > count_) return false;
                const std::size_t first = count_ - static_cast<std::size_t>(n);
                for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
                    if (!push(stack_[first + i])) return false;
                return true;
            }
            case Code::Index: {
                std::int64_t n;
                if (!pop_int(n) || n < 0 || static_cast<std::uint64_t>(n) >= count_) return false;
                return push(stack_[count_ - 1 - static_cast<std::size_t>(n)]);
            }
            case Code::Roll: {
                std::int64_t j, n;
                if (!pop_int(j) || !pop_int(n) || n < 0 || static_cast<std::uint64_t>(n) > count_) return false;
                if (n == 0) return true;
                const std::size_t first = count_ - static_cast<std::size_t>(n);
                const std::int64_t shift = ((j % n) + n) % n;
                std::rotate(stack_.begin() + static_cast<std::ptrdiff_t>(first),
                            stack_.begin() + static_cast<std::ptrdiff_t>(count_ - static_cast<std::size_t>(shift)),
                            stack_.begin() + static_cast<std::ptrdiff_t>(count_));
                return true;
            }
            default: return false;
        }
    }

    std::array<CalcValue, kMaxCalculatorStack> stack_{};
    std::size_t count_ = 0;
};

void evaluate_calculator(const PdfFunction& function, const CalculatorFunction& f, std::span<const float> in,
                         std::span<float> out) {
    CalculatorMachine machine;
    for (std::uint32_t i = 0; i < function.inputs; ++i)
        machine.push_input(clip_to_interval(i < in.size() ? in[i] : 0.0f, function.domain[2 * i], function.domain[2 * i + 1]));
    const std::uint32_t n = function.outputs;
    if (!machine.run(f.program) || machine.size() < n) {
        for (std::uint32_t j = 0; j < n; ++j) out[j] = function.range[2 * j];
        return;
    }
    const std::size_t first = machine.size() - n;
    for (std::uint32_t j = 0; j < n; ++j) out[j] = static_cast<float>(machine.at(first + j));
}

Result<PdfFunctionRef, std::string> parse_function(const PdfDocument& doc, const PdfObject& object,
                                                   std::uint32_t depth, pdfread::PdfReadScope* scope) {
    if (depth > kMaxFunctionDepth) return function_error("functions nest too deeply");
    const PdfObject* value = pdf_resolved(doc, object);
    const PdfDictionary* dict = value ? value->dictionary_or_stream_dictionary() : nullptr;
    if (!dict) return function_error("a function must be a dictionary or a stream");
    const auto type = pdf_number_entry(doc, *dict, "FunctionType");
    if (!type) return function_error("function has no FunctionType");
    auto function = std::make_shared<PdfFunction>();
    auto domain = pdf_number_array_entry(doc, *dict, "Domain");
    if (!domain || domain->size() < 2 || domain->size() % 2 != 0) return function_error("function needs a Domain");
    function->inputs = static_cast<std::uint32_t>(std::min<std::size_t>(domain->size() / 2, kMaxFunctionOutputs));
    domain->resize(2 * function->inputs);
    function->domain = std::move(*domain);
    if (auto range = pdf_number_array_entry(doc, *dict, "Range"); range && range->size() >= 2) {
        if (range->size() / 2 > kMaxFunctionOutputs) return function_error("function has too many outputs");
        range->resize(range->size() / 2 * 2);
        function->outputs = static_cast<std::uint32_t>(range->size() / 2);
        function->range = std::move(*range);
    }
    if (*type == 0 || *type == 4) {
        if (function->range.empty()) return function_error("sampled and calculator functions need a Range");
    }
    if (*type == 0) {
        function->kind = TRY(parse_sampled(doc, value->as_stream(), *function, scope));
    } else if (*type == 2) {
        function->kind = TRY(parse_exponential(doc, *dict, *function));
    } else if (*type == 3) {
        function->kind = TRY(parse_stitching(doc, *dict, *function, depth, scope));
    } else if (*type == 4) {
        const pdfread::PdfStream* stream = value->as_stream();
        if (!stream) return function_error("a calculator function must be a stream");
        auto text = pdfread::pdf_decode_stream(*stream, scope);
        if (text.is_err()) return function_error("calculator program cannot be decoded");
        const std::string_view program(reinterpret_cast<const char*>(text->data()), text->size());
        function->kind = CalculatorFunction{TRY(CalculatorParser(program).parse())};
    } else {
        return function_error("unsupported FunctionType");
    }
    if (!function->range.empty() && function->range.size() < 2 * function->outputs)
        function->range.resize(2 * function->outputs, 1.0f);
    return PdfFunctionRef(std::move(function));
}

}  // namespace

std::vector<float> default_unit_ranges(std::uint32_t n) {
    std::vector<float> ranges;
    ranges.reserve(2 * std::size_t{n});
    for (std::uint32_t i = 0; i < n; ++i) {
        ranges.push_back(0.0f);
        ranges.push_back(1.0f);
    }
    return ranges;
}

Result<PdfFunctionRef, std::string> parse_pdf_function(const PdfDocument& doc, const PdfObject& object,
                                                       pdfread::PdfReadScope* scope) {
    return parse_function(doc, object, 0, scope);
}

void evaluate_pdf_function(const PdfFunction& function, std::span<const float> in, std::span<float> out) {
    QM_VERIFY(out.size() >= function.outputs);
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, SampledFunction>) evaluate_sampled(function, kind, in, out);
            if constexpr (std::is_same_v<K, ExponentialFunction>) evaluate_exponential(function, kind, in, out);
            if constexpr (std::is_same_v<K, StitchingFunction>) evaluate_stitching(function, kind, in, out);
            if constexpr (std::is_same_v<K, CalculatorFunction>) evaluate_calculator(function, kind, in, out);
        },
        function.kind);
    for (std::uint32_t j = 0; j < function.outputs; ++j) {
        if (std::isnan(out[j])) out[j] = 0;
        if (2 * j + 1 < function.range.size()) out[j] = clip_to_interval(out[j], function.range[2 * j], function.range[2 * j + 1]);
    }
}

std::uint32_t PdfFunctionSet::inputs() const { return functions.empty() ? 0 : functions.front()->inputs; }

std::uint32_t PdfFunctionSet::outputs() const {
    if (functions.size() == 1) return functions.front()->outputs;
    return static_cast<std::uint32_t>(functions.size());
}

Result<PdfFunctionSet, std::string> parse_pdf_function_set(const PdfDocument& doc, const PdfObject& object,
                                                           pdfread::PdfReadScope* scope) {
    PdfFunctionSet set;
    const PdfObject* value = pdf_resolved(doc, object);
    if (const pdfread::PdfArray* array = value ? value->as_array() : nullptr) {
        if (array->empty() || array->size() > kMaxFunctionOutputs) return function_error("function array has a bad length");
        for (const PdfObject& element : *array) {
            PdfFunctionRef function = TRY(parse_function(doc, element, 1, scope));
            if (function->outputs != 1) return function_error("functions of an array must have one output each");
            if (!set.functions.empty() && function->inputs != set.functions.front()->inputs)
                return function_error("functions of an array differ in their inputs");
            set.functions.push_back(std::move(function));
        }
        return set;
    }
    set.functions.push_back(TRY(parse_function(doc, object, 0, scope)));
    return set;
}

namespace {

std::uint64_t function_cost(const PdfFunction& function) {
    if (const auto* program = std::get_if<CalculatorFunction>(&function.kind)) return std::max<std::uint64_t>(program->program.size(), 1);
    if (std::holds_alternative<SampledFunction>(function.kind)) return std::uint64_t{1} << std::min(function.inputs, kMaxSampledInputs);
    if (const auto* stitching = std::get_if<StitchingFunction>(&function.kind)) {
        std::uint64_t most = 0;
        for (const PdfFunctionRef& piece : stitching->functions) most = std::max(most, function_cost(*piece));
        return most + 1;
    }
    return 1;
}

}  // namespace

std::uint64_t pdf_function_set_cost(const PdfFunctionSet& set) {
    std::uint64_t cost = 0;
    for (const PdfFunctionRef& function : set.functions) cost += function_cost(*function);
    return std::max<std::uint64_t>(cost, 1);
}

void evaluate_pdf_function_set(const PdfFunctionSet& set, std::span<const float> in, std::span<float> out) {
    if (set.functions.size() == 1) {
        evaluate_pdf_function(*set.functions.front(), in, out);
        return;
    }
    for (std::size_t j = 0; j < set.functions.size(); ++j) evaluate_pdf_function(*set.functions[j], in, out.subspan(j, 1));
}

}  // namespace qm::pdfcontent
