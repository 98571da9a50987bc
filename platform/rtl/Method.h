#pragma once
// TMethod: an event slot holding a method bound to an object, the class
// library's "procedure of object". Unlike std::function it remembers the
// object (Data()) and the method (its code), so code can ask whether a handler
// is bound to a given object and compare two handlers: two are equal when
// they hold the same object and the same member function.
//
//   OnExecute = TNotifyEvent(this, &TMyFrame::acRefreshExecute);
//   if (OnExecute) OnExecute(Sender);
//
// A handler may also be a callable bound to an object (TMethod(obj, lambda));
// such handlers have no comparable code and equal only their own copies.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class TObject;

template <typename Sig> class TMethod;

template <typename R, typename... Args> class TMethod<R(Args...)> {
public:
    TMethod() = default;
    TMethod(std::nullptr_t) {}

    // Bind a member function to an object.
    template <typename C, typename M>
    requires std::is_member_function_pointer_v<M> TMethod(C* object, M method)
        : FData(static_cast<const void*>(object)) {
        static_assert(sizeof(M) <= sizeof(FCode), "member function pointer too large");
        std::memcpy(FCode.data(), &method, sizeof(M));
        FCodeSize = sizeof(M);
        FCall = std::make_shared<std::function<R(Args...)>>([object, method](Args... args) -> R {
            return (object->*method)(std::forward<Args>(args)...);
        });
    }

    // Bind an arbitrary callable to an object; the pair compares equal only to
    // copies of itself.
    template <typename C, typename F>
    requires(!std::is_member_function_pointer_v<F> && std::is_invocable_r_v<R, F, Args...>)
        TMethod(C* object, F callable)
        : FData(static_cast<const void*>(object)),
          FCall(std::make_shared<std::function<R(Args...)>>(std::move(callable))) {}

    explicit operator bool() const { return FCall && *FCall; }

    R operator()(Args... args) const { return (*FCall)(std::forward<Args>(args)...); }

    // The object the handler is bound to (the class library's TMethod.Data).
    const void* Data() const { return FData; }
    bool IsBoundTo(const void* object) const { return FCall && FData == object; }

    friend bool operator==(const TMethod& a, const TMethod& b) {
        if (!a.FCall || !b.FCall)
            return !a.FCall && !b.FCall;
        if (a.FData != b.FData)
            return false;
        if (a.FCodeSize == 0 || b.FCodeSize == 0)
            return a.FCall == b.FCall;
        return a.FCodeSize == b.FCodeSize &&
               std::memcmp(a.FCode.data(), b.FCode.data(), a.FCodeSize) == 0;
    }

private:
    const void* FData = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> FCode{};
    std::size_t FCodeSize = 0;
    std::shared_ptr<std::function<R(Args...)>> FCall;
};

// The plain event: a sender and nothing else.
using TNotifyEvent = TMethod<void(TObject* Sender)>;
