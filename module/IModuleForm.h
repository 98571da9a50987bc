#pragma once
// IModuleForm: the interface a module window offers its host, identifier
// {49ABFB68-728E-467A-95FF-FA0C042DD4B4}. The methods keep the COM slot order:
// the three standard methods first (answered by the window's component
// look-up; the counts do nothing, the window's owner decides its lifetime),
// then QueryValue and Reload.
//
// A host asks the window's TComponent::QueryInterface(IID_IModuleForm) or,
// holding the interface, its QueryInterface.

#include <QUuid>
#include <cstdint>

#include "rtl/StdCall.h"

inline const QUuid IID_IModuleForm{0x49ABFB68, 0x728E, 0x467A, 0x95, 0xFF, 0xFA,
                                   0x0C,       0x04,   0x2D,   0xD4, 0xB4};

// COM's answers of QueryInterface.
constexpr std::int32_t LW_S_OK = 0;
constexpr std::int32_t LW_E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

class IModuleForm {
public:
    virtual std::int32_t LW_STDCALL QueryInterface(const QUuid& iid, void** obj) = 0;
    virtual std::int32_t LW_STDCALL _AddRef() = 0;
    virtual std::int32_t LW_STDCALL _Release() = 0;
    // A value the host may ask for; this module's window answers 0.
    virtual std::int32_t QueryValue() = 0;
    // Rebuilds the window's navigation, as showing it does.
    virtual void Reload() = 0;

protected:
    ~IModuleForm() = default;
};
