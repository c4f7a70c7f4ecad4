/*
 * Tests vx::function, a wrapper for any callable, against the behaviour std::function users rely
 * on. Empty wrappers test false and throw std::bad_function_call. Calls forward reference and
 * move-only arguments. Copies clone the stored target, and moves hand it over without copying. A
 * captured shared_ptr's use count shows how many target copies exist at each step.
 */
#include "support/core/vx_function.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

int twice(int value) { return 2 * value; }

TEST(VxFunction, EmptyWrappers) {
    int (*const null_pointer)(int) = nullptr;
    // Default construction, nullptr and a null function pointer must each give an empty wrapper.
    const vx::function<int(int)> empties[] = {vx::function<int(int)>(), nullptr, null_pointer};
    for (const auto& f : empties) {
        EXPECT_FALSE(f);
        EXPECT_THROW(f(1), std::bad_function_call);
    }
}

TEST(VxFunction, CallsItsTarget) {
    const vx::function<int(int)> from_pointer = twice;
    EXPECT_TRUE(from_pointer);
    EXPECT_EQ(from_pointer(21), 42);

    const vx::function<void(std::string&)> appends = [](std::string& text) { text += "!"; };
    std::string text = "done";
    appends(text);
    EXPECT_EQ(text, "done!") << "reference arguments must reach the target as references";

    const vx::function<std::unique_ptr<int>(std::unique_ptr<int>)> passes_on = [](std::unique_ptr<int> p) { return p; };
    EXPECT_EQ(*passes_on(std::make_unique<int>(7)), 7) << "move-only arguments must be forwarded";
}

TEST(VxFunction, CopiesHaveTheirOwnTarget) {
    // The mutable counter lives inside the target, so its value shows whether a copy shares or
    // clones it. After one call the copy goes on to 2 and 3, while the original, called again,
    // also gives 2.
    vx::function<int()> counter = [n = 0]() mutable { return ++n; };
    EXPECT_EQ(counter(), 1);
    vx::function<int()> copy = counter;
    EXPECT_EQ(copy(), 2);
    EXPECT_EQ(copy(), 3);
    EXPECT_EQ(counter(), 2) << "a copy must clone the target, not share it";

    copy = copy;  // self-assignment keeps the target
    EXPECT_EQ(copy(), 4);
}

TEST(VxFunction, OwnsItsCapturesExactlyOnce) {
    // Each live copy of the lambda holds one reference to token, so use_count is 1 for token
    // itself plus one for each wrapper that holds a target.
    auto token = std::make_shared<int>(0);
    {
        vx::function<void()> f = [token] {};
        EXPECT_EQ(token.use_count(), 2);
        {
            const vx::function<void()> copy = f;
            EXPECT_EQ(token.use_count(), 3);
            vx::function<void()> moved = std::move(f);
            EXPECT_EQ(token.use_count(), 3) << "a move must not copy the target";
            EXPECT_FALSE(f);
            EXPECT_TRUE(moved);
            // Assigning nullptr must destroy the target at once, which brings the count from 3
            // back to 2.
            moved = nullptr;
            EXPECT_EQ(token.use_count(), 2);
        }
        // copy and moved are gone, and the move left f empty, so token alone still holds a
        // reference.
        EXPECT_EQ(token.use_count(), 1);
    }
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
