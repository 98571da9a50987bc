#pragma once
// TLabel: the class library's label, on QLabel. Caption is shown as plain
// text ("&" marks an access key, "&&" shows "&"); with AutoSize (the default)
// the label takes the size its caption needs whenever the caption or the
// font changes.

#include <QLabel>
#include <QString>

#include "Controls.h"

class TLabel : public QLabel, public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;
    QObject* AsQObject() override { return this; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AdjustBounds();

    QString FCaption;
    bool FAutoSize = true;
};
