#pragma once
// PDF functions (ISO 32000-1 §7.10): sampled (type 0), exponential (2), stitching (3) and
// PostScript calculator (4). They drive tint transforms of Separation and DeviceN spaces and the
// colours of shadings. Everything read from the file is bounded: sample tables are read in place
// from the decoded stream, stitching nests at most kMaxFunctionDepth deep, and calculator
// programs have a bounded length and operand stack.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "pdfread/document.h"

namespace qm::pdfcontent {

inline constexpr std::uint32_t kMaxFunctionDepth = 16;
// Inputs of a sampled function: its interpolation touches 2^m samples per evaluation.
inline constexpr std::uint32_t kMaxSampledInputs = 8;
inline constexpr std::uint32_t kMaxFunctionOutputs = 32;
// Calculator programs have no loops, so one evaluation runs at most this many operators.
inline constexpr std::uint32_t kMaxCalculatorOperators = 8192;
inline constexpr std::uint32_t kMaxCalculatorStack = 100;

struct PdfFunction;
using PdfFunctionRef = std::shared_ptr<const PdfFunction>;

struct SampledFunction {
    std::vector<std::uint32_t> size;     // per input, each >= 1
    std::uint32_t bits_per_sample = 8;   // 1, 2, 4, 8, 12, 16, 24 or 32
    std::vector<float> encode;           // 2 per input
    std::vector<float> decode;           // 2 per output
    std::shared_ptr<const std::vector<std::uint8_t>> samples;  // the decoded stream, read on demand
};

struct ExponentialFunction {
    std::vector<float> c0, c1;  // one per output
    float exponent = 1;
};

struct StitchingFunction {
    std::vector<PdfFunctionRef> functions;  // k of them, one input each
    std::vector<float> bounds;              // k - 1
    std::vector<float> encode;              // 2k
};

// One instruction of a calculator program. Conditionals are compiled to forward jumps: `if` and
// `ifelse` pop their condition and skip `skip` instructions when it is false; a Jump ends the
// true block of an ifelse by skipping the false block.
struct CalculatorOp {
    enum class Code : std::uint8_t {
        Push, Jump, JumpIfFalse,
        Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round,
        Sin, Sqrt, Sub, Truncate,
        And, Bitshift, Eq, False, Ge, Gt, Le, Lt, Ne, Not, Or, True, Xor,
        Copy, Dup, Exch, Index, Pop, Roll,
    };
    Code code = Code::Push;
    double value = 0;        // Push
    bool integer = false;    // Push: an integer operand
    std::uint32_t skip = 0;  // Jump, JumpIfFalse
};

struct CalculatorFunction {
    std::vector<CalculatorOp> program;
};

struct PdfFunction {
    std::uint32_t inputs = 1;
    std::uint32_t outputs = 1;
    std::vector<float> domain;  // 2 per input
    std::vector<float> range;   // 2 per output; empty when the function has none
    std::variant<SampledFunction, ExponentialFunction, StitchingFunction, CalculatorFunction> kind;
};

// n pairs (0, 1): the range of n outputs that nothing else bounds.
[[nodiscard]] std::vector<float> default_unit_ranges(std::uint32_t n);

// A function dictionary or stream. A message says why the object is not a usable function.
// With a scope, the streams decoded count against its budget.
[[nodiscard]] Result<PdfFunctionRef, std::string> parse_pdf_function(const pdfread::PdfDocument& doc,
                                                                     const pdfread::PdfObject& object,
                                                                     pdfread::PdfReadScope* scope = nullptr);

// Inputs are clipped to the domain, outputs to the range; `out` must hold `outputs` values.
// Missing inputs count as 0; a calculator program that fails leaves the outputs at the low
// end of their ranges.
void evaluate_pdf_function(const PdfFunction& function, std::span<const float> in, std::span<float> out);

// A function or an array of one-output functions, as shadings and tint transforms name them.
struct PdfFunctionSet {
    std::vector<PdfFunctionRef> functions;
    std::uint32_t inputs() const;
    std::uint32_t outputs() const;
};
[[nodiscard]] Result<PdfFunctionSet, std::string> parse_pdf_function_set(const pdfread::PdfDocument& doc,
                                                                         const pdfread::PdfObject& object,
                                                                         pdfread::PdfReadScope* scope = nullptr);
void evaluate_pdf_function_set(const PdfFunctionSet& set, std::span<const float> in, std::span<float> out);
// At most how many steps one evaluation takes: a calculator program's length, the samples a
// sampled function blends, one for an exponential; a stitching function adds its pieces' most.
[[nodiscard]] std::uint64_t pdf_function_set_cost(const PdfFunctionSet& set);

}  // namespace qm::pdfcontent
