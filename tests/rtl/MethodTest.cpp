/*
 * Checks when two event handlers count as equal and that calling one reaches its target. Handlers
 * made from a method compare by object and method, those made from a callable by being copies of
 * each other.
 */
#include <gtest/gtest.h>

#include "rtl/Method.h"
#include "rtl/System.h"

namespace {

// Both methods have the same signature, so h1 and h4 below differ in the method alone.
struct Listener : TObject {
    int calls = 0;
    void Handle(TObject*) { ++calls; }
    void Other(TObject*) { calls += 10; }
};

TEST(Method, BoundHandlersCompareByObjectAndMethod) {
    Listener a, b;
    TNotifyEvent h1(&a, &Listener::Handle);
    TNotifyEvent h2(&a, &Listener::Handle);
    TNotifyEvent h3(&b, &Listener::Handle);
    TNotifyEvent h4(&a, &Listener::Other);
    EXPECT_TRUE(h1 == h2);
    EXPECT_FALSE(h1 == h3);
    EXPECT_FALSE(h1 == h4);
    EXPECT_EQ(h1.Data(), &a);
    EXPECT_TRUE(h1.IsBoundTo(&a));
    EXPECT_FALSE(h1.IsBoundTo(&b));
    EXPECT_TRUE(TNotifyEvent() == TNotifyEvent(nullptr));
    EXPECT_FALSE(h1 == TNotifyEvent());
}

TEST(Method, CallsTheBoundObject) {
    Listener a;
    TNotifyEvent h(&a, &Listener::Handle);
    ASSERT_TRUE(static_cast<bool>(h));
    h(nullptr);
    h(nullptr);
    EXPECT_EQ(a.calls, 2);
    TNotifyEvent empty;
    EXPECT_FALSE(static_cast<bool>(empty));
}

TEST(Method, CallableHandlersEqualOnlyTheirCopies) {
    Listener a;
    int n = 0;
    // The two lambdas read alike and are tied to the same object, yet they are separate callables
    // and so unequal.
    TNotifyEvent l1(&a, [&n](TObject*) { ++n; });
    TNotifyEvent l2(&a, [&n](TObject*) { ++n; });
    TNotifyEvent copy = l1;
    EXPECT_TRUE(l1 == copy);
    EXPECT_FALSE(l1 == l2);
    copy(nullptr);
    EXPECT_EQ(n, 1);
}

} // namespace
