/*
 * Checks the bit queue against a plain record of the bits put in. Replay drives a queue and a
 * queue_history side by side: each put feeds random source bits starting at a changing bit offset,
 * and each get is compared with the history. Table scenarios fix the expected capacity, size and
 * unget room after every step, so choices about growing and moving bits show up as numbers. Other
 * tests cover packed fields of mixed widths, long random traffic, clone, swap and move, refusal of
 * impossible sizes, and get_bits at every width and leading offset. The helpers take and readable
 * copy bits out into blocks of exactly the needed size, so the queue's output is compared bit by
 * bit.
 */
#include "reader/bit_queue.h"

#include "tests/reader/bit_reference.h"
#include "tests/reader/queue_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <utility>
#include <vector>

namespace {

using vxfr::BitQueue;
using vxfr::to_bit_ptr;
using vxfr::test::bit_at;
using vxfr::test::fill_random;
using vxfr::test::queue_history;
using Bits = std::vector<bool>;

// Gives the bytes that cover bits first_bit to first_bit + n - 1, counting bit 0 as the lowest bit
// of byte 0. For example, first_bit 5 and n 4 give (5 + 4 + 7) / 8 = 2. With both zero the result
// is 0.
std::size_t bytes_for(std::uint64_t first_bit, std::uint64_t n) { return (first_bit + n + 7) / 8; }

// Takes n bits off the queue into a block of exactly the bytes they need.
Bits take(BitQueue& q, std::uint64_t n) {
    auto block = std::make_unique<std::uint8_t[]>(bytes_for(0, n));
    q.get(to_bit_ptr(block.get()), n);
    Bits bits(n);
    for (std::uint64_t i = 0; i < n; ++i) bits[i] = bit_at(block.get(), i);
    return bits;
}

// Returns every unread bit without consuming them. take reads all size() bits, then unget hands
// the same count back, so size() is unchanged afterwards; this relies on unget accepting as many
// bits as were just read.
Bits readable(BitQueue& q) {
    const std::uint64_t n = q.size();
    Bits bits = take(q, n);
    q.unget(n);
    return bits;
}

// Replays operations on a queue and on its history side by side.
class Replay {
public:
    enum Op { put, get, unget, clear };

    explicit Replay(BitQueue q) : q_(std::move(q)) {}

    // Every operation goes to both the queue and the history. Only get checks anything: it
    // compares the queue's next n bits with the history's next n.
    void run(Op op, std::uint64_t n) {
        switch (op) {
        case put: {
            // Sources start at varying bit offsets inside blocks of exactly their size.
            const unsigned offset = static_cast<unsigned>(history_.size() % 8);
            // The offset is the history size modulo 8, so successive puts start at bit offsets 0
            // to 7. For offset 5 and n 20 the block is bytes_for(5, 20) = 4 bytes.
            const std::size_t size = bytes_for(offset, n);
            auto block = std::make_unique<std::uint8_t[]>(size);
            // Seeding from the history size plus n makes every run reproducible while giving
            // successive puts different bits.
            fill_random(block.get(), size, static_cast<std::uint32_t>(history_.size() + n));
            Bits bits(n);
            // The expected bits are read from the same block and offset that the queue is given,
            // so the history and the queue start from identical input.
            for (std::uint64_t i = 0; i < n; ++i) bits[i] = bit_at(block.get(), offset + i);
            history_.put(bits);
            q_.put(to_bit_ptr(block.get()) + offset, n);
            break;
        }
        case get: EXPECT_EQ(take(q_, n), history_.get(n)); break;
        case unget:
            q_.unget(n);
            history_.unget(n);
            break;
        case clear:
            q_.clear();
            history_.clear();
            break;
        }
    }

    BitQueue& queue() { return q_; }
    Bits unread() const { return history_.unread(); }

private:
    BitQueue q_;
    queue_history<bool> history_;
};

// One scenario step: the operation and its count, then the capacity, size and can_unget the queue
// must report after it.
struct Step {
    Replay::Op op;
    std::uint64_t n;
    std::uint64_t capacity;
    std::uint64_t size;
    std::uint64_t can_unget;
};

// In the second scenario, 13 of 26 bits are read and 40 more are put. That leaves 53 bits in the
// same 64-bit block with can_unget 0, so the unread bits were moved down. In the third, 13 unread
// bits plus 51 new ones would fill 64 exactly, yet the capacity doubles to 128. The unget scenario
// shows that clear leaves all 30 bits available to unget.
TEST(BitQueue, CompactsOnlyWhenTheMoveSharesNoBitAndLeavesSpareRoom) {
    using R = Replay;
    static const struct {
        const char* name;
        std::uint64_t initial_capacity;  // 0: default-constructed
        std::vector<Step> steps;
        // clang-format off
    } scenarios[] = {
        {"24 bits in, out and in again grow to 48",
         0,
         {{R::put, 24, 24, 24, 0}, {R::get, 24, 24, 0, 24}, {R::put, 24, 48, 24, 0}}},
        {"moves down onto bytes it shares with the unread bits",
         64,
         {{R::put, 26, 64, 26, 0}, {R::get, 13, 64, 13, 13}, {R::put, 40, 64, 53, 0}}},
        {"grows on an exact fit",
         64,
         {{R::put, 40, 64, 40, 0}, {R::get, 27, 64, 13, 27}, {R::put, 51, 128, 64, 0}}},
        {"grows when fewer bits lie in front than are to be moved",
         64,
         {{R::put, 60, 64, 60, 0}, {R::get, 10, 64, 50, 10}, {R::put, 10, 128, 60, 0}}},
        {"takes the larger of need and double", 0, {{R::put, 5, 5, 5, 0}, {R::put, 20, 25, 25, 0}}},
        {"holds its initial capacity without growing",
         13,
         {{R::put, 13, 13, 13, 0}, {R::get, 13, 13, 0, 13}, {R::put, 0, 13, 0, 13}}},
        {"unget and clear move only the read position",
         0,
         {{R::put, 30, 30, 30, 0},
          {R::get, 17, 30, 13, 17},
          {R::unget, 9, 30, 22, 8},
          {R::get, 22, 30, 0, 30},
          {R::unget, 5, 30, 5, 25},
          {R::clear, 0, 30, 0, 30}}},
    };
    // clang-format on
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // An initial capacity of 0 in the table means a default-constructed queue. In these
        // scenarios its first put sets the capacity to exactly the bits put.
        Replay replay(s.initial_capacity ? BitQueue::with_capacity(s.initial_capacity) : BitQueue());
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& step = s.steps[i];
            replay.run(step.op, step.n);
            BitQueue& q = replay.queue();
            EXPECT_EQ(q.capacity(), step.capacity);
            EXPECT_EQ(q.size(), step.size);
            EXPECT_EQ(q.empty(), step.size == 0);
            EXPECT_EQ(q.can_unget(), step.can_unget);
            // readable restores the bits it reads, so this check leaves the queue as the next step
            // expects.
            EXPECT_EQ(readable(q), replay.unread());
        }
    }
}

// Bits are taken from the lowest bit of each byte upwards. So 0xA5 split 4 and 4 gives 0x5 then
// 0xA, and with widths 3 and 13 the rest of 0x3CA5, shifted right by 3, gives 0x794. The last case
// reads a 64-bit field that starts at bit 1.
TEST(BitQueue, TakesRecordFieldsOneAfterAnother) {
    static const struct {
        std::vector<std::uint8_t> record;
        std::vector<unsigned> widths;
        std::vector<std::uint64_t> expected;
    } cases[] = {
        {{0xA5, 0x3C}, {4, 4, 8}, {0x5, 0xA, 0x3C}},
        {{0xA5, 0x3C}, {3, 13}, {0x5, 0x794}},
        {{0x80}, {7, 1}, {0x0, 0x1}},
        {{0xFF, 0x00, 0xFF}, {5, 6, 13}, {0x1F, 0x7, 0x1FE0}},
        {{0x34, 0x12, 0xFF, 0x00}, {16, 16}, {0x1234, 0x00FF}},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11}, {1, 64, 7}, {0x0, 0xF86F5E4D3C2B1A09, 0x08}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.record.size() << " bytes, first width " << c.widths.front());
        auto record = std::make_unique<std::uint8_t[]>(c.record.size());
        std::copy(c.record.begin(), c.record.end(), record.get());
        // Records pass through one queue one after another, as they do while decoding.
        BitQueue q;
        // Reusing one queue checks that a fully read record leaves nothing behind that would shift
        // the next one.
        for (int repeat = 0; repeat < 3; ++repeat) {
            q.put(to_bit_ptr(record.get()), c.record.size() * 8);
            std::vector<std::uint64_t> values;
            for (unsigned width : c.widths) {
                // value starts at zero because the expected numbers assume that only its low width
                // bits are filled in.
                std::uint64_t value = 0;
                q.get(to_bit_ptr(&value), width);
                values.push_back(value);
            }
            EXPECT_EQ(values, c.expected);
            EXPECT_TRUE(q.empty());
        }
    }
}

TEST(BitQueue, KeepsBitsInOrderThroughRandomTraffic) {
    std::mt19937 gen(11);
    Replay replay{BitQueue()};
    for (int i = 0; i < 4000; ++i) {
        // Mostly field-sized traffic, sometimes whole multi-word records.
        const std::uint64_t n = gen() % 8 == 0 ? gen() % 300 : 1 + gen() % 64;
        if (gen() % 2)
            replay.run(Replay::put, n);
        else
            replay.run(Replay::get, std::min(n, replay.queue().size()));
    }
    EXPECT_EQ(readable(replay.queue()), replay.unread());
}

// A clone's capacity equals the unread bit count and it has nothing to unget, so bits already read
// are not carried over. The {0, 0} case clones an empty queue with capacity 0.
TEST(BitQueue, CloneHoldsExactlyTheReadableBitsInItsOwnBlock) {
    static const struct {
        std::uint64_t put;
        std::uint64_t got;
    } cases[] = {{30, 7}, {24, 24}, {200, 3}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "put " << c.put << ", got " << c.got);
        Replay replay{BitQueue()};
        replay.run(Replay::put, c.put);
        replay.run(Replay::get, c.got);
        const Bits expected = replay.unread();

        // Called through a const reference, so cloning cannot change the original.
        BitQueue copy = std::as_const(replay.queue()).clone();
        EXPECT_EQ(copy.capacity(), expected.size());
        EXPECT_EQ(copy.can_unget(), 0u);
        // Free the original's block: a clone still reading from it would be a use after free.
        replay.queue() = BitQueue();
        EXPECT_EQ(readable(copy), expected);
    }
}

// The capacity of 100 must travel with b's bits through swap. A moved-from queue must be left
// empty with capacity 0.
TEST(BitQueue, MovesAndSwapsOwnership) {
    Replay a{BitQueue()};
    a.run(Replay::put, 37);
    Replay b{BitQueue::with_capacity(100)};
    b.run(Replay::put, 12);
    const Bits bits_a = a.unread();
    const Bits bits_b = b.unread();

    BitQueue& qa = a.queue();
    BitQueue& qb = b.queue();
    swap(qa, qb);
    EXPECT_EQ(readable(qa), bits_b);
    EXPECT_EQ(qa.capacity(), 100u);
    EXPECT_EQ(readable(qb), bits_a);

    BitQueue moved(std::move(qa));
    EXPECT_EQ(readable(moved), bits_b);
    EXPECT_EQ(qa.capacity(), 0u);
    EXPECT_TRUE(qa.empty());

    moved = std::move(qb);  // the block moved held before is freed; the leak checker would see it
    EXPECT_EQ(readable(moved), bits_a);
    EXPECT_EQ(qb.capacity(), 0u);
    EXPECT_TRUE(qb.empty());
}

TEST(BitQueue, RefusesRoomThatNoBlockCanHoldAndStaysIntact) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // The first two wrap around when added to the ten bits held.
    // clang-format off
    static const std::uint64_t too_large[] = {
        max, max - 9, std::uint64_t{1} << 63, (std::uint64_t{1} << 62) + 1,
    };
    // clang-format on
    for (std::uint64_t n : too_large) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        Replay replay{BitQueue::with_capacity(16)};
        replay.run(Replay::put, 10);
        // The source is a single byte, so each put has to fail before copying from it.
        std::uint8_t source = 0;
        EXPECT_THROW(replay.queue().put(to_bit_ptr(&source), n), std::bad_alloc);
        EXPECT_THROW(BitQueue::with_capacity(n), std::bad_alloc);
        // After both throws, the capacity and the 10 held bits must be as they were.
        EXPECT_EQ(replay.queue().capacity(), 16u);
        EXPECT_EQ(readable(replay.queue()), replay.unread());
    }
}

}  // namespace

// get_bits is the decoder's one-load path: it must give what a bit-by-bit read gives for every
// width and position, including the last bits of the block.
TEST(BitQueue, GetBitsMatchesABitByBitRead) {
    // Each lead of 0 to 7 discarded bits is paired with each width from 0 to 64. For lead 3 and
    // width 64 the field spans 67 bits, the source is 9 bytes plus one spare, and the queue's
    // block holds exactly 67 bits.
    for (unsigned lead = 0; lead < 8; ++lead) {
        for (unsigned width = 0; width <= 64; ++width) {
            const std::uint64_t total = lead + width;
            std::vector<std::uint8_t> source((total + 7) / 8 + 1);
            vxfr::test::fill_random(source.data(), source.size(), lead * 100 + width);
            vxfr::BitQueue q = vxfr::BitQueue::with_capacity(total);  // the field ends at the block's end
            q.put(vxfr::to_bit_ptr(source.data()), total);
            (void)q.get_bits(lead);
            std::uint64_t expected = 0;
            // The reference copies the same width bits, one at a time, into the low bits of
            // expected.
            vxfr::test::copy_bits_one_by_one(reinterpret_cast<std::uint8_t*>(&expected), 0, source.data(), lead, width);
            EXPECT_EQ(q.get_bits(width), expected) << "lead " << lead << " width " << width;
            EXPECT_TRUE(q.empty());
        }
    }
}
