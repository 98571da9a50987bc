/*
 * A text label that strips access-key marks from its caption and, with AutoSize on, resizes itself
 * to QLabel's size hint after a caption or font change.
 */
#include "StdCtrls.h"

#include <QEvent>

TLabel::TLabel(TComponent* AOwner) : QLabel(nullptr), TControl(AOwner, this) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AdjustBounds();
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(const QString& caption) {
    FCaption = caption;
    // QLabel shows mnemonics only with a buddy; the class library always
    // hides the "&" of an access key.
    QString shown = caption;
    // The doubled marks are parked as \x01 so that removing single ones spares them: "A && &B"
    // becomes "A \x01 &B", then "A \x01 B", then "A & B".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(u'&');
    shown.replace(u'\x01', u'&');
    setText(shown);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
    FAutoSize = autoSize;
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!FAutoSize)
        return;
    const QSize size = sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}
