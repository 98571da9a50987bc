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

#include <QString>
#include <QUuid>
#include <cstdint>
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

    // Marks, runs BeforeDestruction, deletes. Safe on nullptr through
    // FreeAndNil / the free function Free(p).
    void Free();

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
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Called by Free() and by the owner's destruction: sets csDestroying here
    // and on everything owned.
    virtual void Destroying();
    void RegisterInterface(const QUuid& iid, void* pointer);

private:
    TComponent* FOwner = nullptr;
    QString FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::vector<std::pair<QUuid, void*>> FInterfaces;
    TComponentState FComponentState = 0;
    bool FBeforeDestructionDone = false;
};

// Free(p): the class library's p.Free, a no-op on nullptr.
inline void Free(TComponent* component) {
    if (component)
        component->Free();
}

template <typename T> void FreeAndNil(T*& component) {
    T* c = component;
    component = nullptr;
    if (c)
        c->Free();
}
