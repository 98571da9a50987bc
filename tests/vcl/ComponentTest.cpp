/*
 * Checks component ownership: what an owner frees and in which order, who hears of a removal, and
 * how Create completes or undoes a construction. Small component types record the calls they
 * receive. Results needed after a Free are kept outside the freed objects, in vectors, variables
 * or a static counter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/SysUtils.h"
#include "vcl/Component.h"

namespace {

// Records its destruction, and what its owner looked like then.
struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<Probe*>* log) : TComponent(owner), log(log) {}
    // The stored pointer is already dying, so tests may compare it but not follow it. The log must
    // outlive the probe.
    ~Probe() override { log->push_back(this); }
    std::vector<Probe*>* log;
};

struct Holder : TComponent {
    using TComponent::TComponent;
    TComponent* heard = nullptr;
    int removes = 0;

protected:
    // Keeps the last removed component and the number of removals; other operations are ignored.
    void Notification(TComponent* c, TOperation op) override {
        if (op == opRemove) {
            heard = c;
            ++removes;
        }
    }
};

struct Watched : TComponent {
    using TComponent::TComponent;
    bool destroyingSeenInBefore = false;
    bool childAliveInBefore = false;
    TComponent* child = nullptr;

protected:
    // Takes its readings before anything is destroyed, when both the object and its child should
    // carry the destroying mark.
    void BeforeDestruction() override {
        destroyingSeenInBefore = IsDestroying() && child && child->IsDestroying();
        childAliveInBefore = child && child->Owner() == this;
    }
};

// A derived destructor's body runs before the base destructor, so the owner can be last in the log
// only if Free destroys the owned components before the owner's own destructor starts.
TEST(Component, FreeFreesOwnedOnceLastFirst) {
    std::vector<Probe*> log;
    auto* owner = new Probe(nullptr, &log);
    auto* a = new Probe(owner, &log);
    auto* b = new Probe(owner, &log);
    auto* c = new Probe(a, &log);
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner->Free();
    // b first (last created), then a with its c, then the owner itself.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], b);
    EXPECT_EQ(log[1], c);
    EXPECT_EQ(log[2], a);
    EXPECT_EQ(log[3], owner);
}

TEST(Component, BeforeDestructionSeesEverythingAliveAndMarked) {
    auto* w = new Watched(nullptr);
    w->child = new TComponent(w);
    bool seen = false, alive = false;
    // The watched object cannot be read after Free, so an owned spy copies its two flags out while
    // it is being destroyed, when its owner still exists.
    struct Spy : TComponent {
        Spy(TComponent* o, Watched* w, bool* s, bool* a) : TComponent(o), w(w), s(s), a(a) {}
        ~Spy() override {
            *s = w->destroyingSeenInBefore;
            *a = w->childAliveInBefore;
        }
        Watched* w;
        bool* s;
        bool* a;
    };
    new Spy(w, w, &seen, &alive);
    w->Free();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(alive);
}

// Uses delete directly instead of Free. The component must take itself off its owner's list, or
// freeing the owner would destroy it a second time and the log would hold two entries.
TEST(Component, DeletingAnOwnedComponentLeavesTheOwner) {
    std::vector<Probe*> log;
    auto* owner = new Holder(nullptr);
    auto* a = new Probe(owner, &log);
    delete a;
    EXPECT_EQ(owner->ComponentCount(), 0);
    EXPECT_EQ(owner->heard, a);
    owner->Free();
    EXPECT_EQ(log.size(), 1u);
}

// Neither component owns the other; the holder hears of the removal purely because it asked for
// it.
TEST(Component, FreeNotificationTellsTheHolder) {
    auto* holder = new Holder(nullptr);
    auto* target = new TComponent(nullptr);
    holder->FreeNotification(target);
    target->Free();
    EXPECT_EQ(holder->heard, target);
    holder->Free();
}

TEST(Component, FindComponentIgnoresCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    a->SetName("acRefresh");
    EXPECT_EQ(owner.FindComponent("ACREFRESH"), a);
    EXPECT_EQ(owner.FindComponent("acOther"), nullptr);
    EXPECT_EQ(a->ComponentIndex(), 0);
}

struct Built : TComponent {
    explicit Built(TComponent* owner, bool fail) : TComponent(owner), fail(fail) {}
    ~Built() override { ++destroyed; }
    void AfterConstruction() override {
        // The member gets its 42 after the base constructor has finished, so this is true only
        // when the call comes after the full construction.
        afterRan = value == 42; // the whole object exists
        if (fail)
            throw EComponentError("cannot finish");
    }
    bool fail;
    int value = 42;
    bool afterRan = false;
    static inline int destroyed = 0;
};

TEST(Component, CreateRunsAfterConstructionAndFreesWhatFailsThere) {
    TComponent owner(nullptr);
    // The counter is static and is reset so that the test does not depend on earlier objects.
    Built::destroyed = 0;
    Built* built = Create<Built>(&owner, false);
    EXPECT_TRUE(built->afterRan);
    EXPECT_EQ(owner.ComponentCount(), 1);
    // Create destroys the half-finished object and lets the exception through. The owner keeps
    // just the first component.
    EXPECT_THROW(Create<Built>(&owner, true), EComponentError);
    EXPECT_EQ(Built::destroyed, 1);
    EXPECT_EQ(owner.ComponentCount(), 1);
}

} // namespace
