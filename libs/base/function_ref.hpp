#pragma once
// FunctionRef<R(Args...)>: a non-owning reference to something callable, two
// words, no allocation. It lets a header take a lambda without being a
// template (the parallel helpers keep TBB in their .cpp this way).
//
// It refers to the callable; it does not copy it. Use it as a parameter: a
// temporary lambda passed to a function lives until that call returns. Never
// store one beyond the call it was passed to. (A function or function pointer
// is kept by value, so that case has no lifetime to watch.)

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace marblewick_base {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f) noexcept {  // NOLINT: implicit by design
    using Decayed = std::decay_t<F>;
    if constexpr (std::is_pointer_v<Decayed> &&
                  std::is_function_v<std::remove_pointer_t<Decayed>>) {
      // A function or a function pointer: keep the pointer itself (a pointer
      // passed as a temporary would not outlive the statement), in the
      // function-pointer member, never in a void*.
      const Decayed fn = f;
      target_.fn = reinterpret_cast<void (*)()>(fn);
      call_ = [](Target t, Args... args) -> R {
        return std::invoke(reinterpret_cast<Decayed>(t.fn), std::forward<Args>(args)...);
      };
    } else {
      using Object = std::remove_reference_t<F>;
      target_.object = const_cast<void*>(static_cast<const volatile void*>(std::addressof(f)));
      call_ = [](Target t, Args... args) -> R {
        return std::invoke(*static_cast<Object*>(t.object), std::forward<Args>(args)...);
      };
    }
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union Target {
    void* object;
    void (*fn)();
  };
  Target target_;
  R (*call_)(Target, Args...);
};

}  // namespace marblewick_base
