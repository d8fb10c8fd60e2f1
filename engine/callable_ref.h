#pragma once
// A reference to a callable that the callee only calls while the call it was
// passed to runs: two pointers, never an allocation, where a std::function
// holding a lambda with a few captures would allocate on every chunk.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vessa::engine {

template <typename Signature>
class CallableRef;

template <typename Result, typename... Args>
class CallableRef<Result(Args...)> {
 public:
  CallableRef() = default;  // calls nothing; false in a test

  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, CallableRef> &&
           std::is_invocable_r_v<Result, Callable&, Args...>)
      // Implicit, so a lambda can be passed where a CallableRef is taken. The
      // requires clause keeps copies and moves off it; clang-tidy 14 only
      // knows enable_if for that.
      // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
      CallableRef(Callable&& callable)  // NOLINT(google-explicit-constructor)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, Args... args) -> Result {
          return std::invoke(*static_cast<std::remove_reference_t<Callable>*>(object),
                             std::forward<Args>(args)...);
        }) {}

  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  void* object_ = nullptr;
  Result (*call_)(void*, Args...) = nullptr;
};

}  // namespace vessa::engine
