/*
 * Keeps two kinds of links between components: the owner's list with each child's FOwner, and free
 * notifications entered in both partners' lists. Both ends of a link are changed together, so
 * whichever component goes first takes itself out of the other's list. Free does the teardown
 * while the object is whole; the destructor repeats the steps and covers objects deleted without
 * Free.
 */
#include "Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) {
    // The owner's Notification(opInsert) runs here, while only the TComponent part of the new
    // object exists.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Tell everyone who holds a pointer to us first, then free what we own,
    // the last created first, as the class library's destructor does.
    RemoveFreeNotifications();
    TComponent::DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Free() {
    Destroying();
    if (!FBeforeDestructionDone) {
        FBeforeDestructionDone = true;
        BeforeDestruction();
    }
    // Both steps come before delete so that virtual calls made on this object still reach its
    // derived class.
    RemoveFreeNotifications();
    DestroyComponents();
    delete this;
}

void TComponent::RemoveFreeNotifications() {
    // The entry and the partner's link back are gone before Notification runs, and the list is
    // read afresh on each pass, so a handler may call RemoveFreeNotification.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& back = other->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        other->Notification(this, opRemove);
    }
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* child = FComponents.back();
        // Unlinking clears the child's FOwner, so its destructor does not call back into this
        // list.
        RemoveComponent(child);
        child->Free();
    }
}

void TComponent::Destroying() {
    // Stops the second walk when the destructor follows Free.
    if (FComponentState & csDestroying)
        return;
    FComponentState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::SetName(const QString& name) {
    FName = name;
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        return nullptr;
    return FComponents[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner)
        return -1;
    const auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const QString& name) const {
    // Unnamed components have an empty name and must not be found by one.
    if (name.isEmpty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (c->FName.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->FOwner == this)
        return;
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->FOwner != this)
        return;
    // The owner hears of the removal while the component is still in its list.
    Notification(component, opRemove);
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), component),
                      FComponents.end());
    component->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    auto& back = component->FFreeNotifies;
    if (std::find(back.begin(), back.end(), this) == back.end())
        back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component)
        return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component),
                        FFreeNotifies.end());
    auto& back = component->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

void* TComponent::QueryInterface(const QUuid& iid) const {
    for (const auto& [id, pointer] : FInterfaces)
        if (id == iid)
            return pointer;
    return nullptr;
}

void TComponent::RegisterInterface(const QUuid& iid, void* pointer) {
    FInterfaces.emplace_back(iid, pointer);
}
