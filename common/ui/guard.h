#pragma once
// No exception may cross the event loop: every handler entry runs inside `guarded`.

#include <exception>
#include <type_traits>
#include <utility>

class QWidget;

namespace ui {

// Ends the current command silently; the guard swallows it without a message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// Runs `handler`; a SilentAbort ends it quietly, any other error shows the standard error box.
void runGuarded(QWidget* owner, void (*call)(void*), void* context);

// Wraps a callable so that it runs guarded; use it for every connected handler. The signal's
// arguments reach the handler when it takes them.
template <typename F>
auto guarded(QWidget* owner, F handler) {
    return [owner, handler = std::move(handler)](auto&&... args) mutable {
        auto call = [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                handler(args...);
            else
                handler();
        };
        runGuarded(
            owner, [](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
    };
}

}  // namespace ui
