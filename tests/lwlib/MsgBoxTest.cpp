// The message box: a real modal QMessageBox, found and closed by the shared
// modal-dialog watcher.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "ModalDialogWatcher.h"
#include "lwlib/lwMsgBox.h"

namespace {

// What the user could see and press in the box.
struct BoxDetails {
    Qt::TextFormat format = Qt::AutoText;
    bool labelFound = false;
    // Starts as AutoText, which differs from the expected PlainText, so a format that was never
    // read can't pass for a correct one.
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    QStringList buttons;
    bool okClicked = false;
};

TEST(lwMsgBox, ShowsPlainTextWithOkOnlyAndTheIconOfTheFlags) {
    struct Case {
        int flags;
        QMessageBox::Icon icon;
    } cases[] = {
        {16, QMessageBox::Critical},    {48, QMessageBox::Warning},
        {64, QMessageBox::Information}, {32, QMessageBox::Question},
        {0, QMessageBox::NoIcon},       {16 | 1, QMessageBox::Critical}, // OK/Cancel asked: OK only
    };
    // The text contains a tag and an ampersand on purpose. With automatic format detection the tag
    // would turn into bold type instead of showing literally.
    const QString text = QString::fromUtf8("<b>x</b> 无法载入动态库lwReport.dll & more");
    for (const Case& c : cases) {
        BoxDetails details;
        // lwMsgBox doesn't return until its box is closed, so the watcher has to exist before the
        // call. Its callback runs while the box is open and copies what the checks need, as the
        // box can't be relied on afterwards.
        ModalDialogWatcher watcher([&details](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return;
            details.format = box->textFormat();
            // Qt gives the label with the message this object name. Looking at the label itself
            // checks what is displayed, not just the box's setting.
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                details.labelFound = true;
                details.labelFormat = label->textFormat();
                details.labelText = label->text();
            }
            for (QAbstractButton* b : box->buttons())
                details.buttons << b->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                details.okClicked = true;
                // This click is what ends the modal loop and lets lwMsgBox return IDOK.
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        EXPECT_EQ(lwMsgBox(text, QString::fromUtf8("导出Excel"), c.flags), IDOK);

        ASSERT_EQ(watcher.Count(), 1) << "flags " << c.flags;
        EXPECT_EQ(watcher.Dialogs()[0].className, "QMessageBox");
        EXPECT_EQ(watcher.Dialogs()[0].title, QString::fromUtf8("导出Excel"));
        EXPECT_EQ(watcher.Dialogs()[0].text, text);
        EXPECT_EQ(watcher.Dialogs()[0].icon, c.icon) << "flags " << c.flags;
        EXPECT_EQ(details.format, Qt::PlainText);
        ASSERT_TRUE(details.labelFound);
        EXPECT_EQ(details.labelFormat, Qt::PlainText) << "the text must show literally";
        EXPECT_EQ(details.labelText, text);
        EXPECT_EQ(details.buttons.size(), 1) << "flags " << c.flags;
        EXPECT_TRUE(details.okClicked);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
