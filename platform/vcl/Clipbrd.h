#pragma once
// Clipboard(): the class library's clipboard object, over the application's
// QClipboard. AsText reads and SetAsText writes plain text.

#include <QString>

#include "rtl/System.h"

class TClipboard : public TObject {
public:
    QString AsText() const;
    void SetAsText(const QString& text);
};

// The one clipboard object of the process.
TClipboard* Clipboard();
