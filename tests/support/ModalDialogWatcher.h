#pragma once
// ModalDialogWatcher: while a test runs code that opens modal dialogs
// (QMessageBox, QDialog, QFileDialog), it records each dialog's window
// title, text and icon, and closes it - or hands it to a callback that fills
// and accepts it. It polls for QApplication::activeModalWidget() with a
// timer, which runs inside the dialog's own modal loop.
//
//   ModalDialogWatcher watcher;
//   QTest::mouseClick(button, Qt::LeftButton);   // opens a message box
//   ASSERT_EQ(watcher.Count(), 1);
//   EXPECT_EQ(watcher.Dialogs()[0].text, "...");

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

class ModalDialogWatcher : public QObject {
public:
    struct Dialog {
        QString className; // the dialog's Qt class, e.g. "QMessageBox"
        QString title;
        QString text;                                 // message boxes only
        QMessageBox::Icon icon = QMessageBox::NoIcon; // message boxes only
    };
    // Called with each new modal dialog; a dialog the callback leaves open
    // is closed as without one (message boxes: their escape, default or first
    // button; other dialogs: rejected).
    using Handler = std::function<void(QWidget* dialog)>;

    explicit ModalDialogWatcher(Handler handler = {});
    ~ModalDialogWatcher() override;

    const std::vector<Dialog>& Dialogs() const { return FDialogs; }
    int Count() const { return static_cast<int>(FDialogs.size()); }

    // Closes a dialog as the watcher does by default.
    static void CloseDialog(QWidget* dialog);

private:
    void Poll();

    Handler FHandler;
    QTimer FTimer;
    std::vector<Dialog> FDialogs;
    std::vector<QPointer<QWidget>> FSeen;
};
