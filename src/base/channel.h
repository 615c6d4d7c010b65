#pragma once
// A channel between threads: any number of senders, one receiver, optionally bounded. Senders
// are counted handles; when the last one is dropped the receiver learns that nothing more can
// come. Closing the receiving side makes every send fail, a send blocked on a full channel too,
// so producers never wait for a consumer that has gone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qm {

template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable not_empty;
        std::condition_variable not_full;
        std::deque<T> queue;
        std::size_t capacity = 0;  // 0: unbounded
        std::size_t senders = 0;
        bool receiver_closed = false;

        bool full() const { return capacity != 0 && queue.size() >= capacity; }
    };

public:
    enum class SendError : std::uint8_t { Full, Closed };
    enum class Recv : std::uint8_t { Value, Timeout, Disconnected };

    class Sender {
    public:
        Sender(const Sender& other) : Sender(other.state_) {}
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(const Sender&) = delete;
        Sender& operator=(Sender&&) = delete;
        ~Sender() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) state_->not_empty.notify_all();
        }

        // Blocks while the channel is full; false when the receiver is closed (the value is dropped).
        bool send(T value) {
            std::unique_lock lock(state_->mutex);
            state_->not_full.wait(lock, [&] { return state_->receiver_closed || !state_->full(); });
            if (state_->receiver_closed) return false;
            state_->queue.push_back(std::move(value));
            state_->not_empty.notify_one();
            return true;
        }

        // Never blocks; on failure the value stays with the caller.
        std::optional<SendError> try_send(T& value) {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_closed) return SendError::Closed;
            if (state_->full()) return SendError::Full;
            state_->queue.push_back(std::move(value));
            state_->not_empty.notify_one();
            return std::nullopt;
        }

    private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
        std::shared_ptr<State> state_;
    };

    explicit Channel(std::size_t capacity) : state_(std::make_shared<State>()) { state_->capacity = capacity; }
    ~Channel() { close_receiver(); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Sender sender() { return Sender(state_); }

    // The next value, waiting until the deadline (for ever without one). Values sent before the
    // last sender went are still received before Disconnected.
    Recv recv_until(T& out, std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock lock(state_->mutex);
        const auto ready = [&] { return !state_->queue.empty() || state_->senders == 0; };
        if (deadline) {
            if (!state_->not_empty.wait_until(lock, *deadline, ready)) return Recv::Timeout;
        } else {
            state_->not_empty.wait(lock, ready);
        }
        if (state_->queue.empty()) return Recv::Disconnected;
        out = std::move(state_->queue.front());
        state_->queue.pop_front();
        state_->not_full.notify_one();
        return Recv::Value;
    }

    // The next value, waiting at most `wait`; when now + `wait` is past what the clock can hold,
    // without a deadline.
    Recv recv_for(T& out, std::chrono::nanoseconds wait) {
        const auto now = std::chrono::steady_clock::now();
        if (wait > std::chrono::steady_clock::time_point::max() - now) return recv_until(out, std::nullopt);
        return recv_until(out, now + wait);
    }

    // Drops what is queued and fails every later send.
    void close_receiver() {
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_closed = true;
            dropped.swap(state_->queue);
        }
        state_->not_full.notify_all();
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace qm
