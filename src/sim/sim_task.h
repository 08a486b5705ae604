#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

// A lazily started coroutine for the simulated peers. Awaiting one starts it and resumes the
// awaiting coroutine when it ends (symmetric transfer, so deep call chains cost no stack).
// Destroying the outermost task destroys every frame below it, wherever it is suspended.
template <typename T = void>
class SimTask;

namespace sim_detail {

template <typename Task>
struct PromiseBase {
    std::coroutine_handle<> continuation;

    Task get_return_object() {
        using Promise = typename Task::promise_type;
        return Task(std::coroutine_handle<Promise>::from_promise(static_cast<Promise&>(*this)));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            std::coroutine_handle<> next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { std::terminate(); }
};

template <typename T>
struct Promise : PromiseBase<SimTask<T>> {
    T value{};
    void return_value(T v) { value = std::move(v); }
};

template <>
struct Promise<void> : PromiseBase<SimTask<void>> {
    void return_void() {}
};

}  // namespace sim_detail

template <typename T>
class SimTask {
public:
    using promise_type = sim_detail::Promise<T>;

    SimTask() = default;
    explicit SimTask(std::coroutine_handle<promise_type> h) : _h(h) {}
    SimTask(SimTask&& other) noexcept : _h(std::exchange(other._h, {})) {}
    SimTask& operator=(SimTask&& other) noexcept {
        if (this != &other) {
            if (_h) _h.destroy();
            _h = std::exchange(other._h, {});
        }
        return *this;
    }
    ~SimTask() {
        if (_h) _h.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        _h.promise().continuation = awaiting;
        return _h;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(_h.promise().value);
    }

    std::coroutine_handle<> handle() const { return _h; }
    bool done() const { return !_h || _h.done(); }

private:
    std::coroutine_handle<promise_type> _h;
};
