/*
 * Checks the byte queue against a queue_history. Replay writes runs of numbered bytes through put,
 * will_put, or may_put followed by did_put, and compares every will_get with the history. Table
 * scenarios fix capacity and size after each step, so they show when the queue moves its unread
 * bytes to the front of its block and when it grows. Further tests cover long random traffic, move
 * and swap, and refusal of sizes that no block can hold.
 */
#include "reader/byte_queue.h"

#include "tests/reader/queue_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <utility>
#include <vector>

namespace {

using vxfr::ByteQueue;
using vxfr::test::queue_history;
using Bytes = std::vector<std::uint8_t>;

// will_get(0) gives a pointer to the unread bytes without consuming any, so this copies size()
// bytes from there and leaves the queue as it was.
Bytes readable(ByteQueue& q) {
    const std::uint8_t* p = q.will_get(0);
    return Bytes(p, p + q.size());
}

// Gives bytes first, first + 1 and so on, wrapping at 256, so a misplaced byte shows in a
// comparison.
Bytes sequence(std::uint8_t first, std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Replays operations on a queue and on its history side by side.
class Replay {
public:
    enum Op { put, will_put, may_put, will_get };

    explicit Replay(ByteQueue q) : q_(std::move(q)) {}

    // For may_put, `n` is the room asked for and `stored` the bytes then written and committed.
    void run(Op op, std::size_t n, std::size_t stored) {
        switch (op) {
        case put: {
            const Bytes bytes = next_bytes(n);
            q_.put(bytes.data(), n);
            break;
        }
        case will_put: {
            const Bytes bytes = next_bytes(n);
            // will_put counts the n bytes as held at once, as the 7-byte scenario shows; they are
            // written through the pointer afterwards.
            std::uint8_t* p = q_.will_put(n);
            std::copy(bytes.begin(), bytes.end(), p);
            break;
        }
        case may_put: {
            // may_put only makes room for n bytes. did_put then commits stored of them, which may
            // be fewer or zero, and the history records only those.
            std::uint8_t* p = q_.may_put(n);
            const Bytes bytes = next_bytes(stored);
            std::copy(bytes.begin(), bytes.end(), p);
            q_.did_put(stored);
            break;
        }
        case will_get: {
            // will_get consumes n bytes and returns a pointer to them.
            const std::uint8_t* p = q_.will_get(n);
            EXPECT_EQ(Bytes(p, p + n), history_.get(n));
            break;
        }
        }
    }

    ByteQueue& queue() { return q_; }
    Bytes unread() const { return history_.unread(); }

private:
    Bytes next_bytes(std::size_t n) {
        // Each run starts from the history size plus one, so consecutive writes differ.
        Bytes bytes = sequence(static_cast<std::uint8_t>(history_.size() + 1), n);
        history_.put(bytes);
        return bytes;
    }

    ByteQueue q_;
    queue_history<std::uint8_t> history_;
};

// stored is the count that may_put commits; capacity and size are what the queue must report after
// the step.
struct Step {
    Replay::Op op;
    std::size_t n;
    std::size_t stored;
    std::size_t capacity;
    std::size_t size;
};

// In the doubling scenario, 7 bytes fill a 12-byte block with 2 already read, and 5 more then
// reach the block's end exactly. One more would leave only 1 of 12 free after moving down, so the
// capacity doubles to 24. With 2 unread of 10 and 3 added, exactly half stays free and the queue
// grows; with 1 unread, 4 of 10 leaves more than half free and it compacts.
TEST(ByteQueue, CompactsWhileHalfTheBlockStaysFreeAndOtherwiseDoubles) {
    using R = Replay;
    static const struct {
        const char* name;
        std::vector<Step> steps;
        // clang-format off
    } scenarios[] = {
        {"compacts into the old block, then grows",
         {{R::put, 10, 0, 10, 10},
          {R::will_get, 10, 0, 10, 0},
          {R::put, 4, 0, 10, 4},
          {R::put, 8, 0, 20, 12}}},
        {"a default queue allocates exactly the first request", {{R::will_put, 7, 0, 7, 7}}},
        {"doubles when the new bytes do not fit",
         {{R::put, 3, 0, 3, 3},
          {R::put, 1, 0, 6, 4},
          {R::put, 2, 0, 6, 6},
          {R::put, 1, 0, 12, 7},
          {R::will_get, 2, 0, 12, 5},
          {R::put, 5, 0, 12, 10},
          {R::put, 1, 0, 24, 11}}},
        {"grows when exactly half would stay free",
         {{R::put, 10, 0, 10, 10}, {R::will_get, 8, 0, 10, 2}, {R::put, 3, 0, 20, 5}}},
        {"compacts when more than half stays free",
         {{R::put, 10, 0, 10, 10}, {R::will_get, 9, 0, 10, 1}, {R::put, 3, 0, 10, 4}}},
        {"takes the larger of need and double",
         {{R::may_put, 4, 3, 4, 3}, {R::put, 20, 0, 23, 23}}},
        {"may_put keeps only what did_put commits",
         {{R::may_put, 8, 5, 8, 5},
          {R::may_put, 3, 3, 8, 8},
          {R::may_put, 1, 0, 16, 8},
          {R::will_get, 8, 0, 16, 0}}},
    };
    // clang-format on
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Every scenario starts from a default queue, whose first request sets the capacity to
        // exactly its size.
        Replay replay{ByteQueue()};
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& step = s.steps[i];
            replay.run(step.op, step.n, step.stored);
            ByteQueue& q = replay.queue();
            EXPECT_EQ(q.capacity(), step.capacity);
            EXPECT_EQ(q.size(), step.size);
            EXPECT_EQ(readable(q), replay.unread());
        }
    }
}

TEST(ByteQueue, KeepsBytesInOrderThroughRandomTraffic) {
    std::mt19937 gen(7);
    Replay replay{ByteQueue()};
    std::size_t largest = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::size_t n = gen() % 97;
        const std::size_t available = replay.queue().size();
        switch (gen() % 4) {
        case 0: replay.run(Replay::put, n, 0); break;
        case 1: replay.run(Replay::will_put, n, 0); break;
        // may_put commits half the room it asked for.
        case 2: replay.run(Replay::may_put, n, n / 2); break;
        // Reads are clamped to the bytes held before this step.
        default: replay.run(Replay::will_get, std::min(n, available), 0); break;
        }
        // Each capacity is compared with the one before, so any shrink during these operations
        // fails.
        EXPECT_GE(replay.queue().capacity(), largest) << "a queue never shrinks by itself";
        largest = replay.queue().capacity();
    }
    EXPECT_EQ(readable(replay.queue()), replay.unread());
}

TEST(ByteQueue, MovesAndSwapsOwnership) {
    const Bytes a = sequence(1, 5);
    const Bytes b = sequence(100, 3);
    ByteQueue qa;
    qa.put(a.data(), a.size());
    ByteQueue qb;
    // qb's block comes from may_put(8), so its capacity is 8 although only 3 bytes are committed.
    // That capacity must move with its bytes through swap.
    std::copy(b.begin(), b.end(), qb.may_put(8));
    qb.did_put(b.size());

    swap(qa, qb);
    EXPECT_EQ(readable(qa), b);
    EXPECT_EQ(qa.capacity(), 8u);
    EXPECT_EQ(readable(qb), a);

    ByteQueue moved(std::move(qa));
    EXPECT_EQ(readable(moved), b);
    EXPECT_EQ(qa.capacity(), 0u);
    EXPECT_EQ(qa.size(), 0u);

    moved = std::move(qb);  // the block moved held before is freed; the leak checker would see it
    EXPECT_EQ(readable(moved), a);
    EXPECT_EQ(qb.capacity(), 0u);
    EXPECT_EQ(qb.size(), 0u);
}

TEST(ByteQueue, RefusesRoomThatNoBlockCanHoldAndStaysIntact) {
    const Bytes bytes = sequence(1, 6);
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    // The largest ptrdiff_t and one past it must be refused too, not only the sizes that wrap.
    const std::size_t max_ptrdiff = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // The first two wrap around when added to the six bytes held.
    static const std::size_t too_large[] = {max, max - 5, max_ptrdiff, max_ptrdiff + 1};
    for (std::size_t n : too_large) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        ByteQueue q;
        std::copy(bytes.begin(), bytes.end(), q.may_put(8));
        q.did_put(bytes.size());
        // Both calls must throw without changing the 8-byte block or the six bytes it holds.
        EXPECT_THROW(q.may_put(n), std::bad_alloc);
        EXPECT_THROW(q.will_put(n), std::bad_alloc);
        EXPECT_EQ(q.capacity(), 8u);
        EXPECT_EQ(readable(q), bytes);
    }
}

}  // namespace
