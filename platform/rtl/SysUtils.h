#pragma once
// Exceptions of the class library. Every error the module or the platform
// raises derives from Exception and carries the message the user sees; the
// application's exception guard shows that message in a message box.

#include <QString>
#include <exception>
#include <string>

#include "System.h"

class Exception : public std::exception, public TObject {
public:
    explicit Exception(const QString& message);
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

// The family the platform raises; each is its own class so callers can catch
// one kind.
#define LW_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

LW_DECLARE_EXCEPTION(EConvertError, Exception)
LW_DECLARE_EXCEPTION(EVariantError, Exception)
LW_DECLARE_EXCEPTION(EDatabaseError, Exception)
LW_DECLARE_EXCEPTION(EComponentError, Exception)
LW_DECLARE_EXCEPTION(EListError, Exception)
LW_DECLARE_EXCEPTION(EInOutError, Exception)
LW_DECLARE_EXCEPTION(EInvalidOperation, Exception)
LW_DECLARE_EXCEPTION(EAbort, Exception)

// The unit's text and file routines.
#include "FileUtils.h"
#include "StrUtils.h"
