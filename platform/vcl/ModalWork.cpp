/*
 * Counts the works holding each window and parks calls for it until the count reaches zero.
 * Constructor and destructor raise and lower the count in one shared list, Defer adds to the
 * window's entry, and the last destructor queues the parked calls in order. A pointer from Find is
 * valid only until that list changes.
 */
#include "ModalWork.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>
#include <vector>

namespace {

struct THeld {
    QPointer<QWidget> Window;
    int Count = 0;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> Waiting;
};

std::vector<THeld>& HeldWindows() {
    static std::vector<THeld> held;
    return held;
}

THeld* Find(const QWidget* window) {
    for (THeld& held : HeldWindows())
        if (held.Window && held.Window == window)
            return &held;
    return nullptr;
}

} // namespace

TModalWork::TModalWork(QWidget* widget) : FWindow(widget ? widget->window() : nullptr) {
    if (!FWindow)
        return;
    if (THeld* held = Find(FWindow)) {
        ++held->Count;
        return;
    }
    // Entries of windows that have gone are dropped here.
    std::erase_if(HeldWindows(), [](const THeld& held) { return !held.Window; });
    HeldWindows().push_back({FWindow, 1, {}});
}

TModalWork::~TModalWork() {
    THeld* held = FWindow ? Find(FWindow) : nullptr;
    // With two nested works the first to end takes 2 to 1 and the window stays held.
    if (!held || --held->Count > 0)
        return;
    // Moved out first, since the erase below destroys the entry.
    auto waiting = std::move(held->Waiting);
    std::erase_if(HeldWindows(), [](const THeld& h) { return h.Count <= 0 || !h.Window; });
    // After the event that ran the work: its caller finishes first.
    for (auto& [widget, call] : waiting)
        if (widget)
            QMetaObject::invokeMethod(widget.data(), std::move(call), Qt::QueuedConnection);
}

bool TModalWork::Holds(const QWidget* widget) {
    return widget && Find(widget->window());
}

void TModalWork::Defer(QWidget* widget, std::function<void()> call) {
    // When no work holds the window, the call is neither kept nor run.
    if (THeld* held = widget ? Find(widget->window()) : nullptr)
        held->Waiting.emplace_back(widget, std::move(call));
}
