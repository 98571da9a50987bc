#pragma once
// TPanel: the class library's panel, a QWidget container that draws its own
// bevel and caption. BevelOuter bvNone, bvLowered or bvRaised (the default)
// draws a one-pixel edge, and the aligned controls on the panel sit inside
// it; a non-empty Caption is drawn centred.

#include <QString>
#include <QWidget>

#include "Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TPanel(TComponent* AOwner);
    ~TPanel() override;
    QObject* AsQObject() override { return this; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    TBevelCut FBevelOuter = bvRaised;
};
