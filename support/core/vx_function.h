#pragma once
// vx::function<R(Args...)>: a copyable callable wrapper. It owns one heap state object holding
// the target; copying clones the target, so a callback handed to another thread shares nothing
// with the copy its owner kept. An empty one owns no state and tests false.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vx {

template <typename Signature>
class function;

namespace detail {

template <typename R, typename... Args>
struct callable_state {
    virtual ~callable_state() = default;
    virtual R invoke(Args... args) = 0;
    virtual std::unique_ptr<callable_state> clone() const = 0;
};

template <typename F, typename R, typename... Args>
struct callable_state_of final : callable_state<R, Args...> {
    explicit callable_state_of(F f) : target(std::move(f)) {}
    R invoke(Args... args) override { return std::invoke(target, std::forward<Args>(args)...); }
    std::unique_ptr<callable_state<R, Args...>> clone() const override {
        return std::make_unique<callable_state_of>(target);
    }
    F target;
};

}  // namespace detail

template <typename R, typename... Args>
class function<R(Args...)> {
public:
    function() noexcept = default;
    function(std::nullptr_t) noexcept {}

    template <typename F>
        requires(!std::is_same_v<F, function> && std::is_copy_constructible_v<F> &&
                 std::is_invocable_r_v<R, F&, Args...>)
    function(F f) {
        // A null function pointer makes an empty wrapper, as it does for std::function.
        if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>) {
            if (f == nullptr) return;
        }
        state_ = std::make_unique<detail::callable_state_of<F, R, Args...>>(std::move(f));
    }

    function(const function& other) : state_(other.state_ ? other.state_->clone() : nullptr) {}
    function(function&& other) noexcept = default;
    function& operator=(const function& other) {
        function(other).swap(*this);
        return *this;
    }
    function& operator=(function&& other) noexcept = default;
    ~function() = default;

    void swap(function& other) noexcept { state_.swap(other.state_); }

    explicit operator bool() const noexcept { return state_ != nullptr; }

    // Calling an empty wrapper throws std::bad_function_call.
    R operator()(Args... args) const {
        if (!state_) throw std::bad_function_call();
        return state_->invoke(std::forward<Args>(args)...);
    }

private:
    std::unique_ptr<detail::callable_state<R, Args...>> state_;
};

}  // namespace vx
