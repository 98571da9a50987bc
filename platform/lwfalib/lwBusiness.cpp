/*
 * Runs a business method through the service the host registered and turns each kind of failure
 * into a negative code with an error text. The variant service is preferred, and the text service
 * is used only without it.
 */
#include "lwBusiness.h"

#include <exception>

#include "lwHostServices.h"
#include "rtl/SysUtils.h"

namespace {

constexpr int CallFailed = -1;

} // namespace

int BussinessMethod(const QString& Method, const QString& ParamXml, Variant& Result,
                    QString& ErrorText) {
    // A copy: the service may re-register itself while it runs.
    const TBusinessService service = HostBusinessService();
    const TBusinessVariantService variantService = HostBusinessVariantService();
    if (!service && !variantService) {
        ErrorText = QStringLiteral("无法调用业务方法“%1”：宿主程序没有登记业务服务").arg(Method);
        return CallFailed;
    }

    // Filled instead of the caller's arguments, so a service that writes a result and then fails
    // leaves Result untouched.
    Variant result;
    QString errorText;
    int code = CallFailed;
    try {
        if (variantService) {
            code = variantService(Method, ParamXml, result, errorText);
        } else {
            QString resultXml;
            code = service(Method, ParamXml, resultXml, errorText);
            result = Variant(resultXml);
        }
    } catch (const Exception& e) {
        ErrorText = e.Message();
        return CallFailed;
    } catch (const std::exception& e) {
        ErrorText = QString::fromLocal8Bit(e.what());
        return CallFailed;
    } catch (...) {
        ErrorText = QStringLiteral("业务方法“%1”执行失败，原因不明").arg(Method);
        return CallFailed;
    }

    // A code of -5 without a text gives a message naming the method and -5, and -5 is returned.
    if (code < 0) {
        ErrorText = !errorText.isEmpty()
                        ? errorText
                        : QStringLiteral("业务方法“%1”执行失败（返回码 %2）").arg(Method).arg(code);
        return code;
    }
    Result = std::move(result);
    ErrorText = errorText;
    return code;
}
