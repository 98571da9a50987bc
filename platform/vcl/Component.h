#pragma once
// TComponent: the class library's owned component, as a mixin. Visual classes
// derive from the Qt widget they are and from TComponent (TForm : QWidget,
// TComponent); non-visual ones from QObject and TComponent.
//
// Ownership is separate from Qt's parent/child relation: the owner frees what
// it owns. Free() marks the component and everything it owns as destroying
// (csDestroying), runs BeforeDestruction (a form's OnDestroy runs there, while
// every component still exists), then deletes it. Deleting a component frees
// what it owns, last created first, and removes it from its owner; a widget
// that Qt deletes with its parent leaves its owner's list the same way, so
// nothing is freed twice.
//
// Components that hold a pointer to another component (a grid to its data
// source) ask for FreeNotification and hear Notification(c, opRemove) before
// that component goes.
//
// Construction: a C++ base constructor cannot call into the class being
// built, so code that must run once the whole object exists (a form's
// OnCreate) goes into AfterConstruction(), which Create<T>(...) calls right
// after `new T(...)`:
//
//   auto* form = Create<TMyForm>(Application);   // constructor, then OnCreate

#include <QString>
#include <QUuid>
#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/System.h"

using TComponentState = unsigned;
constexpr TComponentState csLoading = 1;
constexpr TComponentState csDestroying = 2;
constexpr TComponentState csDesigning = 4;

enum TOperation { opInsert, opRemove };

class QObject;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    ~TComponent() override;

    // Marks, runs BeforeDestruction, frees what it owns (while this object is
    // still whole), deletes. Safe on nullptr through FreeAndNil / the free
    // function Free(p).
    void Free();

    // Runs once the most derived constructor has finished (see Create<T>).
    virtual void AfterConstruction() {}

    TComponent* Owner() const { return FOwner; }
    QString Name() const { return FName; }
    virtual void SetName(const QString& name);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // Finds an owned component by name, ignoring the case of letters.
    TComponent* FindComponent(const QString& name) const;

    std::intptr_t Tag = 0;

    TComponentState ComponentState() const { return FComponentState; }
    bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // Ask to hear Notification(this, opRemove) when `component` goes.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // The Qt object this component is, when it is one (widgets, actions).
    virtual QObject* AsQObject() { return nullptr; }

    // COM-style interface look-up by identifier. The component answers the
    // interfaces it registered with RegisterInterface; reference counting is
    // not used: the component's lifetime belongs to its owner.
    void* QueryInterface(const QUuid& iid) const;

protected:
    virtual void BeforeDestruction() {}
    // Frees every owned component, the last created first. Free() calls it
    // before deleting; destructors of classes whose owned components need the
    // whole object call it too.
    virtual void DestroyComponents();
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Called by Free() and by the owner's destruction: sets csDestroying here
    // and on everything owned.
    virtual void Destroying();
    void RegisterInterface(const QUuid& iid, void* pointer);

private:
    void RemoveFreeNotifications();

    TComponent* FOwner = nullptr;
    QString FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::vector<std::pair<QUuid, void*>> FInterfaces;
    TComponentState FComponentState = 0;
    bool FBeforeDestructionDone = false;
};

// Creates a component and runs its AfterConstruction, as the class library's
// constructor call does. If AfterConstruction throws, the object is freed and
// the exception passes on.
template <typename T, typename... A> T* Create(A&&... args) {
    T* object = new T(std::forward<A>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        object->Free();
        throw;
    }
    return object;
}

// Free(p): the class library's p.Free, a no-op on nullptr.
inline void Free(TComponent* component) {
    if (component)
        component->Free();
}

// A unique_ptr deleter that frees a component with Free() when its scope
// ends, however it ends.
struct TFreeComponent {
    void operator()(TComponent* component) const { component->Free(); }
};

template <typename T> void FreeAndNil(T*& component) {
    T* c = component;
    component = nullptr;
    if (c)
        c->Free();
}
