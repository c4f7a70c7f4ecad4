#include "reader/byte_queue.h"

#include "tests/reader/queue_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <utility>
#include <vector>

namespace {

using vxfr::ByteQueue;
using vxfr::test::queue_history;
using Bytes = std::vector<std::uint8_t>;

Bytes readable(ByteQueue& q) {
    const std::size_t n = q.size();
    const std::uint8_t* p = q.will_get(n);
    Bytes bytes(p, p + n);
    q.unget(n);
    return bytes;
}

Bytes sequence(std::uint8_t first, std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Replays operations on a queue and on its history side by side.
class Replay {
public:
    enum Op { put, will_put, may_put, get, will_get, unget, unput, discard, clear, shrink_to_fit };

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
            std::uint8_t* p = q_.will_put(n);
            std::copy(bytes.begin(), bytes.end(), p);
            break;
        }
        case may_put: {
            std::uint8_t* p = q_.may_put(n);
            const Bytes bytes = next_bytes(stored);
            std::copy(bytes.begin(), bytes.end(), p);
            q_.did_put(stored);
            break;
        }
        case get: {
            Bytes out(n);
            q_.get(out.data(), n);
            EXPECT_EQ(out, history_.get(n));
            break;
        }
        case will_get: {
            const std::uint8_t* p = q_.will_get(n);
            EXPECT_EQ(Bytes(p, p + n), history_.get(n));
            break;
        }
        case unget:
            q_.unget(n);
            history_.unget(n);
            break;
        case unput:
            q_.unput(n);
            history_.unput(n);
            break;
        case discard:
            q_.discard(n);
            history_.discard(n);
            break;
        case clear:
            q_.clear();
            history_.clear();
            break;
        case shrink_to_fit: q_.shrink_to_fit(); break;
        }
    }

    ByteQueue& queue() { return q_; }
    Bytes unread() const { return history_.unread(); }

private:
    Bytes next_bytes(std::size_t n) {
        Bytes bytes = sequence(static_cast<std::uint8_t>(history_.size() + 1), n);
        history_.put(bytes);
        return bytes;
    }

    ByteQueue q_;
    queue_history<std::uint8_t> history_;
};

struct Step {
    Replay::Op op;
    std::size_t n;
    std::size_t stored;
    std::size_t capacity;
    std::size_t size;
    std::size_t can_unget;
};

TEST(ByteQueue, CompactsWhileHalfTheBlockStaysFreeAndOtherwiseDoubles) {
    using R = Replay;
    static const struct {
        const char* name;
        std::size_t initial_capacity;  // 0: default-constructed
        std::vector<Step> steps;
        // clang-format off
    } scenarios[] = {
        {"compacts into the old block, then grows",
         0,
         {{R::put, 10, 0, 10, 10, 0},
          {R::will_get, 10, 0, 10, 0, 10},
          {R::put, 4, 0, 10, 4, 0},
          {R::put, 8, 0, 20, 12, 0}}},
        {"a default queue allocates exactly the first request", 0, {{R::will_put, 7, 0, 7, 7, 0}}},
        {"doubles when the new bytes do not fit",
         0,
         {{R::put, 3, 0, 3, 3, 0},
          {R::put, 1, 0, 6, 4, 0},
          {R::put, 2, 0, 6, 6, 0},
          {R::put, 1, 0, 12, 7, 0},
          {R::get, 2, 0, 12, 5, 2},
          {R::put, 5, 0, 12, 10, 2},
          {R::put, 1, 0, 24, 11, 0}}},
        {"grows when exactly half would stay free",
         10,
         {{R::put, 10, 0, 10, 10, 0}, {R::get, 8, 0, 10, 2, 8}, {R::put, 3, 0, 20, 5, 0}}},
        {"compacts when more than half stays free",
         10,
         {{R::put, 10, 0, 10, 10, 0}, {R::get, 9, 0, 10, 1, 9}, {R::put, 3, 0, 10, 4, 0}}},
        {"takes the larger of need and double",
         4,
         {{R::put, 3, 0, 4, 3, 0}, {R::put, 20, 0, 23, 23, 0}}},
        {"may_put keeps only what did_put commits",
         0,
         {{R::may_put, 8, 5, 8, 5, 0},
          {R::may_put, 3, 3, 8, 8, 0},
          {R::may_put, 1, 0, 16, 8, 0},
          {R::will_get, 8, 0, 16, 0, 8}}},
        {"unget, unput, discard and clear move only their own position",
         0,
         {{R::put, 6, 0, 6, 6, 0},
          {R::get, 4, 0, 6, 2, 4},
          {R::unget, 3, 0, 6, 5, 1},
          {R::unput, 2, 0, 6, 3, 1},
          {R::discard, 1, 0, 6, 2, 2},
          {R::clear, 0, 0, 6, 0, 4},
          {R::put, 2, 0, 6, 2, 4}}},
        {"shrink_to_fit keeps exactly the readable bytes",
         0,
         {{R::put, 10, 0, 10, 10, 0},
          {R::get, 3, 0, 10, 7, 3},
          {R::shrink_to_fit, 0, 0, 7, 7, 0},
          {R::get, 7, 0, 7, 0, 7},
          {R::shrink_to_fit, 0, 0, 0, 0, 0},
          {R::put, 2, 0, 2, 2, 0}}},
    };
    // clang-format on
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        Replay replay(s.initial_capacity ? ByteQueue::with_capacity(s.initial_capacity) : ByteQueue());
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& step = s.steps[i];
            replay.run(step.op, step.n, step.stored);
            ByteQueue& q = replay.queue();
            EXPECT_EQ(q.capacity(), step.capacity);
            EXPECT_EQ(q.size(), step.size);
            EXPECT_EQ(q.can_get(), step.size);
            EXPECT_EQ(q.can_unput(), step.size);
            EXPECT_EQ(q.can_unget(), step.can_unget);
            EXPECT_EQ(q.can_put(), step.capacity - step.size - step.can_unget);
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
        case 2: replay.run(Replay::may_put, n, n / 2); break;
        default: replay.run(gen() % 2 ? Replay::get : Replay::will_get, std::min(n, available), 0); break;
        }
        EXPECT_GE(replay.queue().capacity(), largest) << "a queue never shrinks by itself";
        largest = replay.queue().capacity();
    }
    EXPECT_EQ(readable(replay.queue()), replay.unread());
}

TEST(ByteQueue, CloneHoldsExactlyTheReadableBytesInItsOwnBlock) {
    static const struct {
        std::size_t put;
        std::size_t got;
    } cases[] = {{10, 3}, {10, 0}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "put " << c.put << ", got " << c.got);
        ByteQueue q;
        const Bytes bytes = sequence(1, c.put);
        q.put(bytes.data(), c.put);
        q.discard(c.got);

        ByteQueue copy = std::as_const(q).clone();
        const Bytes expected(bytes.begin() + static_cast<std::ptrdiff_t>(c.got), bytes.end());
        EXPECT_EQ(copy.capacity(), expected.size());
        EXPECT_EQ(copy.can_unget(), 0u);
        // Overwrite the original's bytes in place: a clone sharing its block would show them.
        const std::size_t k = q.size();
        q.unput(k);
        q.put(Bytes(k, 0xEE).data(), k);
        EXPECT_EQ(q.capacity(), c.put);
        EXPECT_EQ(readable(copy), expected);
    }
}

TEST(ByteQueue, MovesAndSwapsOwnership) {
    const Bytes a = sequence(1, 5);
    const Bytes b = sequence(100, 3);
    ByteQueue qa;
    qa.put(a.data(), a.size());
    ByteQueue qb = ByteQueue::with_capacity(8);
    qb.put(b.data(), b.size());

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

TEST(ByteQueue, AdoptsABlockWithItsFourPositions) {
    auto* block = static_cast<std::uint8_t*>(std::malloc(16));
    ASSERT_NE(block, nullptr);
    const Bytes bytes = sequence(1, 16);
    std::copy(bytes.begin(), bytes.end(), block);

    ByteQueue q(block + 2, block + 9, block + 16, block);
    EXPECT_EQ(q.size(), 7u);
    EXPECT_EQ(q.can_unget(), 2u);
    EXPECT_EQ(q.can_put(), 7u);
    EXPECT_EQ(q.capacity(), 16u);
    EXPECT_EQ(readable(q), Bytes(bytes.begin() + 2, bytes.begin() + 9));
}

TEST(ByteQueue, RefusesRoomThatNoBlockCanHoldAndStaysIntact) {
    const Bytes bytes = sequence(1, 6);
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    const std::size_t max_ptrdiff = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // The first two wrap around when added to the six bytes held.
    static const std::size_t too_large[] = {max, max - 5, max_ptrdiff, max_ptrdiff + 1};
    for (std::size_t n : too_large) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        ByteQueue q = ByteQueue::with_capacity(8);
        q.put(bytes.data(), bytes.size());
        EXPECT_THROW(q.may_put(n), std::bad_alloc);
        EXPECT_THROW(q.will_put(n), std::bad_alloc);
        EXPECT_EQ(q.capacity(), 8u);
        EXPECT_EQ(readable(q), bytes);
    }
}

}  // namespace
