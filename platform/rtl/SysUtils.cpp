/*
 * Builds and updates an exception's message, keeping its UTF-8 copy in step.
 */
#include "SysUtils.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toStdString()) {}

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    FUtf8 = message.toStdString();
}
