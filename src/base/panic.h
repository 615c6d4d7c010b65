#pragma once
// Internal faults: a broken invariant or an index out of range. They unwind as the one
// exception type qm::Panic, which only the Python boundary and the scoped worker helpers catch.

#include <exception>
#include <string>

namespace qm {

class Panic final : public std::exception {
public:
    explicit Panic(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

[[noreturn]] void panic_at(const char* file, int line, const std::string& message);

}  // namespace qm

#define QM_PANIC(message) ::qm::panic_at(__FILE__, __LINE__, (message))

// Always on, also in Release builds. Never use it to reject input: input errors are values.
#define QM_VERIFY(cond)                                                        \
    do {                                                                       \
        if (!(cond)) ::qm::panic_at(__FILE__, __LINE__, "verify failed: " #cond); \
    } while (0)

#define QM_ASSERT(cond) QM_VERIFY(cond)

// A check of what a caller promises, on in Debug builds only; Release builds take the fallback
// path that follows it.
#ifdef NDEBUG
#define QM_DEBUG_ASSERT(cond) ((void)0)
#else
#define QM_DEBUG_ASSERT(cond) QM_VERIFY(cond)
#endif
