#pragma once
// lwBusiness: BussinessMethod, the module's call of a business method of the
// host (the name keeps the maker's spelling).
//
// The call goes to the business service the host registered
// (RegisterBusinessService, lwHostServices.h):
// - the service's code is answered as it is; a negative code is a failure;
// - on success (code 0 or more) `Result` becomes the result XML: a String
//   variant from a text service, what a variant service answered (a UTF-8
//   string for the host's answers), and `ErrorText` whatever text the
//   service gave (normally empty);
// - on failure `Result` is left as it came and `ErrorText` holds the
//   service's error text, or, when the service gave none, a text naming the
//   method and the code;
// - no service registered: -1 with an error text saying so;
// - an exception thrown by the service: -1 with the exception's message as
//   the error text (it never passes out of here).

#include <QString>

#include "rtl/Variants.h"

int BussinessMethod(const QString& Method, const QString& ParamXml, Variant& Result,
                    QString& ErrorText);
