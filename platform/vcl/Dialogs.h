#pragma once
// TSaveDialog: the class library's save-file dialog, on a modal, non-native
// QFileDialog (the same dialog on every platform, and one that tests can
// drive).
//
// Filter holds pairs of "description|masks" joined by "|", masks separated
// by ";" ("Excel (*.xls)|*.xls|All files|*.*"); FilterIndex picks the
// preselected pair, counting from 1, and after Execute names the pair the
// user chose. The type list shows the descriptions as written when every
// one of them shows its masks already ("Excel 工作簿（*.xlsx）"), else each
// followed by its masks. A name typed without an extension gets the extension of the
// chosen pair when its first mask names one ("*.xls"), otherwise DefaultExt.
// With ofOverwritePrompt in Options the user confirms before an existing
// file is replaced. Execute answers true when the user accepted; FileName
// then holds the full path.

#include <QObject>
#include <QString>

#include "Component.h"

using TOpenOptions = unsigned;
constexpr TOpenOptions ofOverwritePrompt = 0x1;
constexpr TOpenOptions ofHideReadOnly = 0x2;
constexpr TOpenOptions ofEnableSizing = 0x4;

class TSaveDialog : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
public:
    explicit TSaveDialog(TComponent* AOwner);
    ~TSaveDialog() override;
    QObject* AsQObject() override { return this; }

    QString Filter() const { return FFilter; }
    void SetFilter(const QString& filter) { FFilter = filter; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    // Without the leading dot ("xls"); a leading dot is dropped.
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString& ext);
    QString Title() const { return FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& name) { FFileName = name; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& dir) { FInitialDir = dir; }
    // Default: ofHideReadOnly and ofEnableSizing.
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions options) { FOptions = options; }

    virtual bool Execute();

private:
    QString FFilter;
    int FFilterIndex = 1;
    QString FDefaultExt;
    QString FTitle;
    QString FFileName;
    QString FInitialDir;
    TOpenOptions FOptions = ofHideReadOnly | ofEnableSizing;
};
