// The notice under a control: shown without a click or the focus, replaced
// by the next one, gone by itself.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "vcl/Notice.h"

namespace {

TEST(NoticeTest, ShownUnderItsControlReplacedAndGoneByItself) {
    QWidget window;
    window.resize(300, 100);
    auto* edit = new QLineEdit(&window);
    auto* button = new QWidget(&window);
    button->setGeometry(10, 40, 60, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    // The edit must own the focus before any notice appears; otherwise the later hasFocus check
    // could not show that the notice leaves it alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));

    const QString name = QString::fromLatin1(NoticeName);
    // The first notice gets 60000, far more than the 5000 the final wait allows. Were it still
    // there beside the second, the search by name would find two labels and the wait for none
    // would time out.
    ShowNotice(button, QStringLiteral("第一"), 60000);
    ShowNotice(button, QStringLiteral("已导出到 /tmp/a.xls"), 300);
    const QList<QLabel*> notices = button->findChildren<QLabel*>(name);
    ASSERT_EQ(notices.size(), 1) << "the second notice replaces the first";
    QLabel* notice = notices[0];
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("已导出到 /tmp/a.xls"));
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    // The notice is found as a child of the button, yet its y is compared with a screen position,
    // so it is expected to be a window of its own. Local point (0, 30) is just below the button,
    // whose height is 30.
    EXPECT_GE(notice->y(), button->mapToGlobal(QPoint(0, button->height())).y());
    EXPECT_TRUE(edit->hasFocus());

    // Gone by itself, and freed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->findChild<QLabel*>(name) == nullptr; }, 5000));
    // A null control has to be tolerated: the call only needs to return, and nothing is checked
    // after it.
    ShowNotice(nullptr, QStringLiteral("x"), 100);
}

// A notice with choices replaces a plain one, keeps the focus where it was,
// and goes by itself when nobody acts.
TEST(NoticeTest, WithChoicesReplacesAPlainOneAndGoesByItself) {
    QWidget window;
    window.resize(300, 100);
    auto* edit = new QLineEdit(&window);
    auto* button = new QWidget(&window);
    button->setGeometry(10, 40, 60, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));

    const QString name = QString::fromLatin1(NoticeName);
    int runs = 0;
    ShowNotice(button, QStringLiteral("第一"), 60000);
    ShowNotice(button, QStringLiteral("第二"), 300, {{QStringLiteral("做"), [&] {
                                                          ++runs;
                                                      }}});
    // Searching for QWidget instead of QLabel also catches a plain notice that was left behind,
    // since a QLabel is a QWidget. A count of 1 therefore proves the replacement across both
    // kinds.
    const QList<QWidget*> notices = button->findChildren<QWidget*>(name);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0]->isVisible());
    EXPECT_GE(notices[0]->y(), button->mapToGlobal(QPoint(0, button->height())).y());
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return button->findChild<QWidget*>(name) == nullptr; }, 5000));
    // Running out of time must not count as choosing, so the callback stays uncalled.
    EXPECT_EQ(runs, 0);
}

} // namespace
