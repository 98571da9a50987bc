// lwhost's remembered window place: read back as stored, and restored within
// the available area of the screen it lands on.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "host/WindowPlace.h"
#include "lwlib/lwIni.h"
#include "rtl/Variants.h"

namespace {

TEST(WindowPlace, ParsesFourNumbersWithAPositiveSize) {
    struct Case {
        const char* Text;
        bool Ok;
        QRect Place;
    } cases[] = {
        {"10,20,600,400", true, QRect(10, 20, 600, 400)},
        {" -5 , 7 ,300,200", true, QRect(-5, 7, 300, 200)},
        {"10,20,0,400", false, {}},
        {"10,20,600", false, {}},
        {"10,20,600,400,1", false, {}},
        {"a,20,600,400", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        QRect place;
        EXPECT_EQ(ParseWindowPlace(QString::fromLatin1(c.Text), place), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(place, c.Place);
        }
    }
}

TEST(WindowPlace, APlaceOffTheScreenIsMovedAndShrunkIntoIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect Place;
        QRect Expected;
    } cases[] = {
        // Within: as it is.
        {QRect(area.left() + 10, area.top() + 20, 300, 200),
         QRect(area.left() + 10, area.top() + 20, 300, 200)},
        // Beyond the right and bottom edges: moved back.
        {QRect(area.right() - 50, area.bottom() - 50, 300, 200),
         QRect(area.right() - 299, area.bottom() - 199, 300, 200)},
        // Far off (no screen holds its centre): onto the primary screen.
        {QRect(-5000, -5000, 300, 200), QRect(area.left(), area.top(), 300, 200)},
        // Larger than the screen: shrunk to it.
        {QRect(area.left(), area.top(), area.width() + 400, area.height() + 300), area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Place.x() << "," << c.Place.y());
        EXPECT_EQ(PlaceOnScreen(c.Place), c.Expected);
    }
}

// Stored from one window, restored into the next; a place that no longer
// fits the screen comes back within it; nothing stored leaves the window.
TEST(WindowPlace, StoredPlaceComesBackWithinTheScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lwhost.ini"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    {
        QWidget fresh;
        fresh.setGeometry(area.left() + 33, area.top() + 44, 320, 240);
        RestoreWindowPlace(&fresh, file);
        EXPECT_EQ(fresh.geometry(), QRect(area.left() + 33, area.top() + 44, 320, 240));
    }
    const QRect shown(area.left() + 40, area.top() + 30, 350, 250);
    {
        QWidget first;
        first.setGeometry(shown);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        StoreWindowPlace(WindowPlaceOf(&first), file);
    }
    {
        QWidget second;
        second.setGeometry(0, 0, 100, 100);
        RestoreWindowPlace(&second, file);
        EXPECT_EQ(second.geometry(), shown);
    }
    WriteIniValue(file, QStringLiteral("lwhost"), QStringLiteral("WindowPlace"),
                  Variant(QStringLiteral("%1,%2,400,300").arg(area.right() - 10).arg(area.top())));
    QWidget third;
    third.setMinimumWidth(500);
    RestoreWindowPlace(&third, file);
    EXPECT_EQ(third.geometry(), QRect(area.right() - 499, area.top(), 500, 300))
        << "within the screen, and no narrower than the window allows";
}

} // namespace
