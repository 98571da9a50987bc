#pragma once
// Small controls for the tests of the vcl core: a plain control, an edit
// that records the keys it receives, and a form with a counted life.

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

struct TTestControl : QWidget, TControl {
    explicit TTestControl(TComponent* owner, QWidget* parent = nullptr)
        : QWidget(nullptr), TControl(owner, this) {
        if (parent)
            SetParent(parent);
    }
};

// An edit that records every key press it is given.
struct TTestEdit : QLineEdit, TControl {
    explicit TTestEdit(TComponent* owner, QWidget* parent)
        : QLineEdit(nullptr), TControl(owner, this) {
        SetParent(parent);
    }
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        QLineEdit::keyPressEvent(event);
    }
};
