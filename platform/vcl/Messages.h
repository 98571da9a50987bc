#pragma once
// Window messages as the class library passes them: a message number with two
// parameters and a result. Controls dispatch them by number through
// TControl::Perform to the handlers their class registered; there is no
// message queue behind it.

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
// A window handle: a value that identifies a window while it exists.
using HWND = std::uintptr_t;

constexpr unsigned WM_USER = 1024;

struct TMessage {
    unsigned Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};
