#include "codec/lz77.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/panic.h"

namespace qm::codec {

namespace {

// Per chunk position, links that a chunk writes before it reads them, so that growing the
// buffer for a longer chunk need not clear it.
template <typename Link>
class LinkBuffer {
public:
    // Room for the links of `length` positions; earlier links are not kept.
    Link* room_for(std::size_t length) {
        if (capacity_ < length) {
            links_ = std::make_unique_for_overwrite<Link[]>(length);
            capacity_ = length;
        }
        return links_.get();
    }

private:
    std::unique_ptr<Link[]> links_;
    std::size_t capacity_ = 0;
};

// Chunk bases lie further apart than the window, so that an entry of an earlier chunk or of a
// cleared table reads as a candidate out of reach, with one comparison.
constexpr std::int32_t kLzChunkGap = kLzMaxDistance + 1;
// A link to no older position inside the window: longer than the window, so that a walk stops
// there as at any candidate out of reach, without testing for it.
constexpr std::uint16_t kLzNoLink = UINT16_MAX;

// The match state of one thread, reused by every chunk it tokenises.
struct LzMatchState {
    // Per hash value, the newest chunk position with that hash plus the chunk's base, at least
    // kLzChunkGap less than the base for none; small chunks use only the start of the table.
    // Each chunk's base lies kLzChunkGap past the positions of the chunks before, so their
    // entries read as none without clearing the table between chunks.
    std::vector<std::int32_t> heads = std::vector<std::int32_t>(kLzHashSize, 0);
    std::int32_t base = kLzChunkGap;
    // Per chunk position, the distance back to the next older position with the same hash,
    // kLzNoLink for none. Links longer than the DEFLATE window are stored as none: a walk stops
    // at such a candidate anyway, and 16-bit links halve the memory the walk touches.
    LinkBuffer<std::uint16_t> previous;
    // For long walks, the same link side by side with the one of the position after that:
    // such a walk then fetches two candidates per memory access, which halves its chain of
    // dependent loads.
    struct LinkPair {
        std::uint16_t one = 0;
        std::uint16_t two = 0;
    };
    LinkBuffer<LinkPair> pairs;
    bool in_use = false;
};

// Walks of more candidates than this fetch two per step, in chunks longer than
// kLzPairedWalkFrom: in shorter ones the chains are short and the cheaper single links win.
constexpr std::uint32_t kLzPairedWalkAbove = 4;
constexpr std::size_t kLzPairedWalkFrom = 16384;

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

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The top `bits` bits of a product of three bytes read as a big-endian number.
inline std::uint32_t hash_key(std::uint32_t key, std::uint32_t bits) {
    return (key * 0x1E35A7BDu) >> (32 - bits);
}

// The hash of the three bytes at chunk + pos, pos > 0: read with the byte before in one load,
// which cannot leave the chunk.
inline std::uint32_t hash3(const std::uint8_t* chunk, std::int32_t pos, std::uint32_t bits) {
    return hash_key(__builtin_bswap32(load32(chunk + pos - 1)) & 0xFFFFFFu, bits);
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

// The first position in [from, to) whose third byte is not v, else to; eight positions at a
// time while eight remain. to is at most the chunk's length - 2, so no byte past it is read.
inline std::int32_t run_end(const std::uint8_t* chunk, std::int32_t from, std::int32_t to, std::uint8_t v) {
    const std::uint64_t pattern = 0x0101010101010101ull * v;
    std::int32_t end = from;
    for (; end + 8 <= to; end += 8) {
        std::uint64_t word;
        std::memcpy(&word, chunk + end + 2, 8);
        const std::uint64_t diff = word ^ pattern;
        if (diff != 0) return end + static_cast<std::int32_t>(__builtin_ctzll(diff) >> 3);
    }
    while (end < to && chunk[end + 2] == v) ++end;
    return end;
}

}  // namespace

namespace {

// Paired walks run only on chunks too long for a lazy parse, so their parse is always greedy.
static_assert(kLzPairedWalkFrom >= kLzLazyChunkUpTo);

// The parse of chunk[0, L) into tokens, greedy or lazy, with one link per position (Paired
// false) or a pair of them (true); both examine the same candidates in the same order. Greedy
// parses search from one place only, where the search is inlined.
template <bool Paired, bool Lazy>
void tokenise(LzMatchState& state, std::int32_t base, const std::uint8_t* chunk, std::int32_t L,
              std::uint32_t candidates, std::vector<LzToken>& tokens) {
    static_assert(!(Paired && Lazy));
    const auto length = static_cast<std::size_t>(L);
    const bool fastest = candidates <= kLzGreedyUpTo;
    std::int32_t* heads = state.heads.data();
    std::uint16_t* previous = Paired ? nullptr : state.previous.room_for(length);
    LzMatchState::LinkPair* pairs = Paired ? state.pairs.room_for(length) : nullptr;
    const std::uint32_t hash_bits = lz_hash_bits(length);

    auto insert = [&](std::int32_t pos) -> std::int32_t {
        std::int32_t& head = heads[hash3(chunk, pos, hash_bits)];
        const std::int32_t candidate = head - base;
        const std::int32_t link = pos - candidate;
        const bool linked = link <= static_cast<std::int32_t>(kLzMaxDistance);
        const auto one = static_cast<std::uint16_t>(linked ? link : kLzNoLink);
        if constexpr (Paired) {
            // kLzNoLink in either link makes the sum longer than the window.
            const std::int32_t sum = one + (linked ? pairs[candidate].one : kLzNoLink);
            const auto two =
                static_cast<std::uint16_t>(sum <= static_cast<std::int32_t>(kLzMaxDistance) ? sum : kLzNoLink);
            pairs[pos] = {one, two};
        } else {
            previous[pos] = one;
        }
        head = base + pos;
        return candidate;
    };

    // Inserts the positions [from, to), whose three bytes lie inside the chunk. Inside a run of
    // one byte value each position's newest candidate is the one before it, so the links there
    // are written without hashing; they are the ones insert() would write. A walk enters a run
    // only at its newest position and steps back one or two positions per link over at most
    // `candidates` of them, so only the links of the run's last `candidates` positions are
    // ever read, and only those are written.
    const auto read_links = static_cast<std::int32_t>(candidates);
    auto insert_range = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t q = from; q < to; ++q) {
            // A run shows first as a position whose newest candidate is the one before it.
            if (q - insert(q) != 1 || q + 1 >= to) continue;
            // to is at most L - 2, so the four bytes at q lie inside the chunk once q + 1 < to.
            const std::uint32_t four = load32(chunk + q);
            if (four != (four & 0xFFu) * 0x01010101u) continue;
            const std::uint8_t v = chunk[q];
            insert(q + 1);
            const std::int32_t end = run_end(chunk, q + 2, to, v);
            const std::int32_t linked_from = std::max(q + 2, end - read_links);
            if constexpr (Paired) {
                std::fill(pairs + linked_from, pairs + end, LzMatchState::LinkPair{1, 2});
            } else {
                std::fill(previous + linked_from, previous + end, std::uint16_t{1});
            }
            heads[hash3(chunk, q, hash_bits)] = base + end - 1;
            q = end - 1;
        }
    };

    struct Match {
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
    };
    // The longest match at p longer than `shorter` among at most `limit` candidates from c
    // (the newest, or negative for none), newest first while inside the window; a length
    // below kLzMinMatch when there is none.
    auto find = [&](std::int32_t p, std::int32_t c, std::uint32_t limit, std::uint32_t shorter) {
        Match best{shorter, 0};
        const auto longest = static_cast<std::uint32_t>(std::min<std::int32_t>(L - p, kLzMaxMatch));
        if (c < 0 || best.length >= longest) return Match{};
        const std::uint8_t* b = chunk + p;
        // Candidates come newest first, so their distances grow: one can only become the best
        // with a longer match, which needs equal bytes up to the best length. Once there is a
        // best, a candidate's four bytes that end there, at `tested` + c, are compared with
        // `tail` first, which skips most candidates without changing the outcome
        // (best.length < longest here, so the bytes lie inside the chunk).
        const std::uint8_t* tested = chunk;
        std::uint32_t tail = 0;
        const auto test_from_best = [&] {
            tested = chunk + best.length - 3;
            tail = load32(b + best.length - 3);
        };
        if (best.length >= 3) test_from_best();
        // Examines candidate c; true when nothing later can be longer.
        auto examine = [&](std::int32_t c) {
            if (best.length >= 3 && load32(tested + c) != tail) return false;
            const std::uint32_t len = match_length(chunk + c, b, longest);
            if (len < kLzMinMatch || len <= best.length) return false;
            best = {len, static_cast<std::uint32_t>(p - c)};
            if (best.length == longest) return true;
            test_from_best();
            return false;
        };
        // The oldest candidate inside the window: entries of earlier chunks and missing links
        // lie further back.
        const std::int32_t oldest = p - static_cast<std::int32_t>(kLzMaxDistance);
        for (std::uint32_t left = limit;;) {
            if (c < oldest || examine(c) || --left == 0) break;
            if constexpr (Paired) {
                const LzMatchState::LinkPair links = pairs[c];
                if (c - links.one < oldest || examine(c - links.one) || --left == 0) break;
                c -= links.two;
            } else {
                c -= previous[c];
            }
        }
        if (best.distance == 0) return Match{};
        // Lazy parses drop the shortest matches from far away: their codes cost about as much
        // as the literals they replace.
        if (Lazy && best.length == kLzMinMatch && best.distance > kLzLazyFarDistance) return Match{};
        return best;
    };

    std::int32_t p = 0;
    // The first position has no candidate: it only starts its chain, and stays a literal.
    if (L >= 3) {
        heads[hash_key((std::uint32_t{chunk[0]} << 16) | (std::uint32_t{chunk[1]} << 8) | chunk[2], hash_bits)] = base;
        if constexpr (Paired) {
            pairs[0] = {kLzNoLink, kLzNoLink};
        } else {
            previous[0] = kLzNoLink;
        }
        tokens.push_back(LzToken::make_literal(chunk[0]));
        p = 1;
    }
    while (L - p >= 3) {
        Match match = find(p, insert(p), candidates, 0);
        if (match.length < kLzMinMatch) {
            tokens.push_back(LzToken::make_literal(chunk[p]));
            ++p;
            continue;
        }
        // Lazy parses look one byte further while the match is short: a longer match there
        // makes this byte a literal.
        std::int32_t inserted = p + 1;
        while (Lazy && match.length < kLzLazyLength && p + 4 <= L) {
            const std::uint32_t limit = match.length >= kLzGoodLength ? std::max(1u, candidates / 4) : candidates;
            const Match next = find(p + 1, insert(p + 1), limit, match.length);
            inserted = p + 2;
            if (next.length <= match.length) break;
            tokens.push_back(LzToken::make_literal(chunk[p]));
            ++p;
            match = next;
        }
        tokens.push_back(LzToken::make_match(static_cast<std::uint16_t>(match.length),
                                             static_cast<std::uint16_t>(match.distance)));
        const std::int32_t match_end = p + static_cast<std::int32_t>(match.length);
        // The lowest efforts leave the inside of longer matches out of the chains: it is
        // repeated text, and inserting it costs more time than its candidates save bytes.
        if (!fastest || match.length <= kLzGreedyInsertUpTo) insert_range(inserted, std::min(match_end, L - 2));
        p = match_end;
    }
    for (; p < L; ++p) tokens.push_back(LzToken::make_literal(chunk[p]));
}

}  // namespace

std::vector<LzToken> deflate_compress_chunk(std::span<const std::uint8_t> input, std::uint32_t effort,
                                            std::size_t start, std::size_t end) {
    QM_VERIFY(start <= end && end <= input.size());
    std::vector<LzToken> tokens;
    const std::size_t length = end - start;
    if (length == 0) return tokens;
    // Room for the chunk and the gaps before and after it in the positions of the head table.
    QM_VERIFY(length <= INT32_MAX - 2 * static_cast<std::size_t>(kLzChunkGap));

    LzMatchState& state = thread_match_state();
    StateLease lease(state);
    const std::uint8_t* chunk = input.data() + start;
    const auto L = static_cast<std::int32_t>(length);
    if (std::int64_t{state.base} + L + kLzChunkGap > INT32_MAX) {
        std::fill(state.heads.begin(), state.heads.end(), 0);
        state.base = kLzChunkGap;
    }
    const std::int32_t base = state.base;
    state.base += L + kLzChunkGap;
    tokens.reserve(length / 2);
    // Candidates examined per position: effort 0 still looks at the newest one.
    const std::uint32_t candidates = std::max<std::uint32_t>(1, std::min(effort, kLzMaxChain));
    if (candidates > kLzPairedWalkAbove && length > kLzPairedWalkFrom)
        tokenise<true, false>(state, base, chunk, L, candidates, tokens);
    else if (candidates > kLzGreedyUpTo && length <= kLzLazyChunkUpTo)
        tokenise<false, true>(state, base, chunk, L, candidates, tokens);
    else
        tokenise<false, false>(state, base, chunk, L, candidates, tokens);
    return tokens;
}

}  // namespace qm::codec
