#pragma once
// ErrorOf: the message of the class library's Exception that a call raises.

#include <QString>

#include "rtl/SysUtils.h"

// The message of the Exception `f` raises, or "" when it raises none.
template <typename F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}
