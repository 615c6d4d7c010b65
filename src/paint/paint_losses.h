#pragma once
// What painting knowingly leaves out, reported to the render's JIT event log as
// "jit.known_loss" records: once per kind of loss and render, since painters run per box.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qm::trace {
class EventLog;
}

namespace qm::paint {

enum class PaintLoss : std::uint8_t {
    // A background or mask layer reached its tile limit; the remaining tiles were not recorded.
    BackgroundTilesCapped = 0,
};
inline constexpr std::size_t kPaintLossKinds = 1;

class PaintLossSink {
public:
    virtual ~PaintLossSink() = default;
    virtual void report(PaintLoss loss) = 0;
};

// Writes {"type":"jit.known_loss","doc_id":N,"code":"...",...} and adds 1 to the counter
// "jit.known_loss.<code in lower case>", the first time each kind is reported.
class EventLogPaintLosses final : public PaintLossSink {
public:
    EventLogPaintLosses(trace::EventLog& log, std::optional<std::size_t> doc_id) : log_(log), doc_id_(doc_id) {}
    void report(PaintLoss loss) override;

private:
    trace::EventLog& log_;
    std::optional<std::size_t> doc_id_;
    std::bitset<kPaintLossKinds> reported_;
};

}  // namespace qm::paint
