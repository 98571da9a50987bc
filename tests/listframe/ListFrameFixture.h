#pragma once
// Shared helpers of the list frame tests: a list subclass that declares its
// columns from column specifications and refreshes from an ADO XML document,
// a shown form holding it, fixture documents and real mouse input.

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <functional>
#include <ostream>
#include <vector>

#include "ErrorOf.h"
#include "PrintTo.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "listframe/Base_ListFrame.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/Screen.h"

inline QString FixtureText(const char* name) {
    QFile file(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures/") +
               QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The document without the z:row whose VC_BZ (or NAME) is `marker`.
inline QString WithoutRow(const QString& xml, const QString& marker) {
    QString out = xml;
    out.remove(QRegularExpression(
        QStringLiteral("\\s*<z:row [^>]*'%1'/>").arg(QRegularExpression::escape(marker))));
    return out;
}

// The document with its z:row elements in reverse order.
inline QString Reversed(const QString& xml) {
    const QRegularExpression row(QStringLiteral("<z:row [^>]*/>"));
    QStringList rows;
    for (auto it = row.globalMatch(xml); it.hasNext();)
        rows.prepend(it.next().captured(0));
    const qsizetype first = xml.indexOf(QStringLiteral("<z:row "));
    const qsizetype end = xml.indexOf(QStringLiteral("</rs:data>"));
    if (rows.isEmpty() || first < 0 || end < first)
        return xml;
    return xml.left(first) + rows.join(QStringLiteral("\n\t")) + QStringLiteral("\n") +
           xml.mid(end);
}

// A list as a module declares one: key fields, columns from column specifications,
// rows from an ADO XML document on every refresh.
class TTestListFrame : public TBaseListFrame {
public:
    explicit TTestListFrame(TComponent* AOwner,
                            const QString& lookField = QStringLiteral("L_ZTBH,D_RQ,L_TZLB"))
        : TBaseListFrame(AOwner) {
        ADODataSet1 = new TADODataSet(this);
        ADODataSet1->SetName(QStringLiteral("ADODataSet1"));
        SetLookField(lookField);
        OnRefresh = TRefreshEvent(this, &TTestListFrame::QueryRows);
        const char* columns[][2] = {{"l_ztbh", "width=120;title=账套;align=left"},
                                    {"d_rq", "width=80;title=日期;align=left"},
                                    {"l_tzlb", "width=80;title=类型;align=center"},
                                    {"en_je", "width=80;title=金额;align=right"},
                                    {"vc_bz", "width=100;title=备注"}};
        for (const auto& c : columns)
            ApplyColumnSpec(ColumnByField(QString::fromUtf8(c[0]), true), QString::fromUtf8(c[1]));
        TColumnEh* kind = ColumnByField(QStringLiteral("l_tzlb"), false);
        kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
        kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
        Xml = FixtureText("ledger.xml");
    }

    // The handler: loads Xml into ADODataSet1 (Hook runs first and may
    // throw or change what happens).
    void QueryRows(TDataSet*& ADataSet) {
        ++RefreshCount;
        SeenCursor = Screen->Cursor();
        SeenDisabled = ADataSet && ADataSet->ControlsDisabled();
        if (Hook && !Hook(ADataSet))
            return;
        ADODataSet1->SetRecordset(AdoXml::Read(Xml));
        ADataSet = ADODataSet1;
    }

    TADODataSet* ADODataSet1;
    QString Xml;
    int RefreshCount = 0;
    TCursor SeenCursor = crDefault;
    bool SeenDisabled = false;
    // Answers whether the handler goes on to load Xml.
    std::function<bool(TDataSet*&)> Hook;
};

// A shown form holding one or more list frames.
struct FrameHost {
    TForm* Form;

    FrameHost() {
        Form = Create<TForm>(nullptr);
        Form->resize(600, 360);
    }
    ~FrameHost() { Form->Free(); }
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    template <typename T = TTestListFrame, typename... A> T* Add(TAlign align, A&&... args) {
        T* frame = Create<T>(Form, std::forward<A>(args)...);
        frame->SetParent(Form);
        frame->SetAlign(align);
        return frame;
    }
    void Show() {
        Form->Show();
        (void)QTest::qWaitForWindowExposed(Form);
    }
};

// The row VC_BZ text of the current record.
inline QString Current(TDataSet* ds) {
    return ds->FieldByName(QStringLiteral("VC_BZ"))->AsString();
}

// Moves to the row whose VC_BZ (or NAME) is `marker`.
inline bool GoTo(TDataSet* ds, const QString& field, const QString& marker) {
    return ds->Locate(field, Variant(marker), 0);
}

// The widget that a real click at `pos` (grid client coordinates) reaches,
// and the point in its coordinates.
inline QWidget* HitWidget(QWidget* grid, const QPoint& pos, QPoint* local) {
    QWidget* w = grid->childAt(pos);
    if (!w)
        w = grid;
    *local = w->mapFrom(grid, pos);
    return w;
}

// The events of a real double click: press, release, double click,
// release (QTest::mouseDClick on a widget sends the double click alone).
inline void DoubleClickAt(QWidget* grid, const QPoint& pos) {
    QPoint local;
    QWidget* w = HitWidget(grid, pos, &local);
    QPointer<QWidget> target(w);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, local);
    if (target)
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, local);
    if (target)
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, local);
    if (target)
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, local);
}

inline QPoint Centre(const TRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// Screen->PixelsPerInch for one scope.
struct DpiScope {
    int Saved;
    explicit DpiScope(int dpi) : Saved(Screen->PixelsPerInch()) { Screen->SetPixelsPerInch(dpi); }
    ~DpiScope() { Screen->SetPixelsPerInch(Saved); }
    DpiScope(const DpiScope&) = delete;
    DpiScope& operator=(const DpiScope&) = delete;
};
