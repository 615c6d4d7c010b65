#include "codec/lz77.h"

#include <algorithm>
#include <cstring>

#include "base/panic.h"

namespace qm::codec {

namespace {

// The match state of one thread, reused by every chunk it tokenises. A head entry counts
// only when its stamp is the current generation, so a new chunk costs one increment instead
// of clearing the table.
struct LzMatchState {
    // The head table and its stamps side by side, so an insert touches one cache line.
    struct HeadEntry {
        std::int32_t head = -1;
        std::uint32_t stamp = 0;
    };
    std::vector<HeadEntry> heads = std::vector<HeadEntry>(kLzHashSize);
    // Per chunk position, the distance back to the next older position with the same hash, 0
    // for none. Links longer than the DEFLATE window are stored as none: a walk stops at such
    // a candidate anyway, and 16-bit links halve the memory the walk touches.
    std::vector<std::uint16_t> previous;
    std::uint32_t generation = 0;
    bool in_use = false;
};

LzMatchState& thread_match_state() {
    thread_local LzMatchState state;
    return state;
}

class StateLease {
public:
    explicit StateLease(LzMatchState& state) : state_(state) {
        QM_VERIFY(!state_.in_use);
        state_.in_use = true;
    }
    ~StateLease() { state_.in_use = false; }
    StateLease(const StateLease&) = delete;
    StateLease& operator=(const StateLease&) = delete;

private:
    LzMatchState& state_;
};

inline std::uint32_t hash3(const std::uint8_t* p) {
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return (key * 0x1E35A7BDu) >> 17;
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Equal bytes of a and b, at most limit; eight at a time while eight remain.
inline std::uint32_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const std::uint64_t diff = x ^ y;
        if (diff != 0) return n + static_cast<std::uint32_t>(__builtin_ctzll(diff) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

std::vector<LzToken> deflate_compress_chunk(std::span<const std::uint8_t> input, std::uint32_t effort,
                                            std::size_t start, std::size_t end) {
    QM_VERIFY(start <= end && end <= input.size());
    std::vector<LzToken> tokens;
    const std::size_t length = end - start;
    if (length == 0) return tokens;
    QM_VERIFY(length <= INT32_MAX);

    LzMatchState& state = thread_match_state();
    StateLease lease(state);
    if (state.generation == UINT32_MAX) {
        for (auto& entry : state.heads) entry.stamp = 0;
        state.generation = 1;
    } else {
        ++state.generation;
    }
    const std::uint32_t generation = state.generation;
    if (state.previous.size() < length) state.previous.resize(length, 0);
    tokens.reserve(length / 2);

    const std::uint8_t* chunk = input.data() + start;
    const auto L = static_cast<std::int32_t>(length);
    const std::uint32_t chain_limit = std::min(effort, kLzMaxChain);
    LzMatchState::HeadEntry* heads = state.heads.data();
    std::uint16_t* previous = state.previous.data();

    auto insert = [&](std::int32_t pos) -> std::int32_t {
        LzMatchState::HeadEntry& entry = heads[hash3(chunk + pos)];
        const std::int32_t candidate = entry.stamp == generation ? entry.head : -1;
        const std::int32_t link = pos - candidate;
        previous[pos] = candidate >= 0 && link <= static_cast<std::int32_t>(kLzMaxDistance)
                            ? static_cast<std::uint16_t>(link)
                            : 0;
        entry.head = pos;
        entry.stamp = generation;
        return candidate;
    };

    std::int32_t p = 0;
    while (p < L) {
        if (p + 3 > L) {
            tokens.push_back(LzToken::make_literal(chunk[p]));
            ++p;
            continue;
        }
        std::int32_t c = insert(p);
        const auto longest = static_cast<std::uint32_t>(std::min<std::int32_t>(L - p, kLzMaxMatch));
        if (c < 0) {
            tokens.push_back(LzToken::make_literal(chunk[p]));
            ++p;
            continue;
        }
        std::uint32_t best_length = 0;
        std::uint32_t best_distance = 0;
        std::uint32_t count = 0;
        for (;;) {
            const auto distance = static_cast<std::uint32_t>(p - c);
            if (distance > kLzMaxDistance) break;
            const std::uint8_t* a = chunk + c;
            const std::uint8_t* b = chunk + p;
            // Candidates come newest first, so their distances grow: one can only become the
            // best with a longer match, which needs equal bytes up to the best length. Testing
            // the four bytes that end there first skips most candidates without changing the
            // outcome (best_length < longest here, so the bytes lie inside the chunk).
            if (best_length < 3 || load32(a + best_length - 3) == load32(b + best_length - 3)) {
                const std::uint32_t len = match_length(a, b, longest);
                if (len >= kLzMinMatch && len > best_length) {
                    best_length = len;
                    best_distance = distance;
                    if (best_length == longest) break;  // nothing later can be longer
                }
            }
            if (effort == 0) break;
            const std::uint16_t link = previous[c];
            if (link == 0) break;
            c -= link;
            if (++count >= chain_limit) break;
        }
        if (best_length >= kLzMinMatch) {
            tokens.push_back(LzToken::make_match(static_cast<std::uint16_t>(best_length),
                                                 static_cast<std::uint16_t>(best_distance)));
            const std::int32_t match_end = p + static_cast<std::int32_t>(best_length);
            for (std::int32_t q = p + 1; q < match_end && q + 3 <= L; ++q) insert(q);
            p = match_end;
        } else {
            tokens.push_back(LzToken::make_literal(chunk[p]));
            ++p;
        }
    }
    return tokens;
}

}  // namespace qm::codec
