/*
 * Holds pictures of one common size, addressed by index, and draws them normally or greyed;
 * pictures of another size are scaled as they are added. The second half paints the application's
 * own pictures from vector shapes on a 16 x 16 grid, scaled to the size of the list that asks.
 * Those go through a store shared by the lists, so a picture is painted once per set, index and
 * size while the application object exists. A list's size should be set before it is filled,
 * because changing it empties the list.
 */
#include "ImgList.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <functional>

#include "Canvas.h"

TImageList::TImageList(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {}

TImageList::~TImageList() = default;

// The held pictures have the old size, so a real change drops them and the caller must add them
// again. Zero, negative and unchanged widths leave the list as it is.
void TImageList::SetWidth(int width) {
    if (width == FWidth || width <= 0)
        return;
    FWidth = width;
    Clear();
}

void TImageList::SetHeight(int height) {
    if (height == FHeight || height <= 0)
        return;
    FHeight = height;
    Clear();
}

// Pictures are stretched to the list's size without keeping their proportions: a 32 x 16 picture
// in a 16 x 16 list is squeezed to half its width. A null pixmap is stored too and takes up an
// index, so the pictures after it keep their places.
int TImageList::Add(const QPixmap& image) {
    QPixmap scaled = image;
    if (!image.isNull() && image.size() != QSize(FWidth, FHeight))
        scaled = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImages.push_back(scaled);
    emit Changed();
    return Count() - 1;
}

// An already empty list stays silent, so listeners are not told of a change that did not happen.
void TImageList::Clear() {
    if (FImages.empty())
        return;
    FImages.clear();
    emit Changed();
}

// An index out of range, such as -1, gives a null pixmap, which GetIcon turns into an empty icon
// and Draw into no drawing.
QPixmap TImageList::GetBitmap(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return FImages[static_cast<std::size_t>(index)];
}

QIcon TImageList::GetIcon(int index) const {
    QPixmap image = GetBitmap(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

void TImageList::Draw(QPainter* painter, int x, int y, int index, bool enabled) const {
    QPixmap image = GetBitmap(index);
    if (!painter || image.isNull())
        return;
    // QIcon derives the disabled look through the application's style, so greyed pictures match
    // the other disabled controls.
    if (!enabled)
        image = QIcon(image).pixmap(image.size(), QIcon::Disabled);
    painter->drawPixmap(x, y, image);
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const {
    if (canvas)
        Draw(canvas->Painter(), x, y, index, enabled);
}

// --- the application's pictures, designed on a 16 x 16 grid ---------------

namespace {

using Picture = std::function<void(QPainter&)>;

// The painter is scaled so that pictures can use grid units: on a 24 x 24 list the factor is 1.5,
// and the point (8, 2.5) lands on (12, 3.75). Pen widths grow by the same factor.
QPixmap Paint(const TImageList* list, const Picture& picture) {
    QPixmap image(list->Width(), list->Height());
    // A new pixmap has undefined contents, so it must be filled even when nothing is painted on
    // it.
    image.fill(Qt::transparent);
    // An empty function stands for a blank picture; calling it would throw.
    if (!picture)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(list->Width() / 16.0, list->Height() / 16.0);
    picture(p);
    return image;
}

QPen Stroke(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The half-unit coordinates keep lines sharp at 16 x 16: a line of width 1 centred on 3.5 covers
// exactly the pixels from 3 to 4. The pen and brush stay set on return, so callers choose their
// own pen afterwards.
void Sheet(QPainter& p, const QColor& fill) {
    p.setPen(Stroke(QColor(90, 90, 90), 1));
    p.setBrush(fill);
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10.5, 1.5);
    path.lineTo(13.5, 4.5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

void Check(QPainter& p) {
    p.setPen(Stroke(QColor(0, 140, 40), 2.4));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

// The shapes are painted back to front: the lower sheet, from 10.5 to 14.5, has to come after the
// body, which ends at 12.5, to lie over it.
const Picture Print = [](QPainter& p) {
    p.setPen(Stroke(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(160, 160, 170));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Stroke(QColor(0, 170, 0), 1.2));
    p.drawPoint(QPointF(12.5, 8.5));
};

const Picture Add = [](QPainter& p) {
    p.setPen(Stroke(QColor(0, 140, 40), 3));
    p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
};

const Picture Edit = [](QPainter& p) {
    p.setPen(Stroke(QColor(120, 80, 0), 1));
    p.setBrush(QColor(250, 200, 40));
    p.drawPolygon(QPolygonF(
        {QPointF(11, 1.5), QPointF(14.5, 5), QPointF(5.5, 14), QPointF(2, 14), QPointF(2, 10.5)}));
    // Painted last, so that the dark tip covers the corner of the yellow shape.
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF({QPointF(2, 14), QPointF(2, 11.8), QPointF(4.2, 14)}));
};

const Picture Delete = [](QPainter& p) {
    p.setPen(Stroke(QColor(210, 20, 20), 3));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
};

const Picture Undo = [](QPainter& p) {
    p.setPen(Stroke(QColor(30, 80, 200), 2));
    // drawPath fills open paths as well, so the curve needs an empty brush; the arrowhead sets a
    // solid one after it.
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(6, 3, 14, 3, 13, 9);
    arc.cubicTo(12.5, 12, 10, 13, 8, 13);
    p.drawPath(arc);
    p.setBrush(QColor(30, 80, 200));
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6.5, 8.5), QPointF(1.5, 9)}));
};

const Picture Refresh = [](QPainter& p) {
    p.setPen(Stroke(QColor(0, 140, 40), 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // runs from 60 to 340 degrees, leaving a gap of 80 on the right, and the arrowhead sits on its
    // 60 degree end.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
    p.setBrush(QColor(0, 140, 40));
    p.drawPolygon(QPolygonF({QPointF(9, 0.8), QPointF(13.5, 3), QPointF(9.5, 6.5)}));
};

const Picture Close = [](QPainter& p) {
    p.setPen(Stroke(QColor(150, 0, 0), 1));
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Stroke(Qt::white, 2));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
};

const Picture View = [](QPainter& p) {
    p.setPen(Stroke(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1, 4, 14, 8));
    p.setBrush(QColor(30, 80, 200));
    p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
};

const Picture Find = [](QPainter& p) {
    p.setPen(Stroke(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(Stroke(QColor(120, 80, 0), 3));
    // The round cap reaches back from 10 to about 8.9, which joins the handle to the rim of the
    // circle at about 9.2.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
};

const Picture Excel = [](QPainter& p) {
    p.setPen(Stroke(QColor(0, 90, 30), 1));
    p.setBrush(QColor(30, 130, 60));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Stroke(Qt::white, 2));
    p.drawLine(QPointF(5, 4.5), QPointF(11, 11.5));
    p.drawLine(QPointF(11, 4.5), QPointF(5, 11.5));
};

const Picture Verify = [](QPainter& p) {
    Check(p);
};

const Picture UnVerify = [](QPainter& p) {
    Check(p);
    p.setPen(Stroke(QColor(210, 20, 20), 2));
    p.drawLine(QPointF(3, 13), QPointF(13, 3));
};

const Picture Category = [](QPainter& p) {
    p.setPen(Stroke(QColor(150, 110, 0), 1));
    p.setBrush(QColor(250, 210, 90));
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
};

const Picture Leaf = [](QPainter& p) {
    Sheet(p, Qt::white);
    p.setPen(Stroke(QColor(150, 150, 150), 1));
    for (qreal y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
};

// The same shapes as Leaf in other colours; keeping the coordinates equal stops the picture from
// shifting when one replaces the other.
const Picture SelectedLeaf = [](QPainter& p) {
    Sheet(p, QColor(200, 225, 255));
    p.setPen(Stroke(QColor(30, 80, 200), 1));
    for (qreal y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
};

// The standard pictures, painted once per set, index and size and shared
// by every list (a QPixmap is implicitly shared). The style caches what it
// derives from a picture (a disabled or scaled copy) under the picture's
// cache key: shared pictures keep one key for every window, where pictures
// painted for each window would add new entries to the style's cache with
// every window made. The store belongs to the application object and goes
// with it.
class TStandardPictures : public QObject {
public:
    using QObject::QObject;

    static QPixmap Get(char set, int index, const TImageList* list, const Picture& picture) {
        // The guarded pointer turns null when the application object deletes the store, so a later
        // application gets a new one. With no application object the picture is painted for this
        // call and not kept.
        static QPointer<TStandardPictures> store;
        if (!store && QCoreApplication::instance())
            store = new TStandardPictures(QCoreApplication::instance());
        if (!store)
            return Paint(list, picture);
        // Index 4 of set 't' at 16 x 16 has the key "t4-16x16". The picture itself is not part of
        // the key, so a set and index must stand for the same picture in every call.
        const QString key = QStringLiteral("%1%2-%3x%4")
                                .arg(QLatin1Char(set))
                                .arg(index)
                                .arg(list->Width())
                                .arg(list->Height());
        auto found = store->FPictures.constFind(key);
        if (found == store->FPictures.cend())
            found = store->FPictures.insert(key, Paint(list, picture));
        return *found;
    }

private:
    QHash<QString, QPixmap> FPictures;
};

} // namespace

void AddStandardToolImages(TImageList* list) {
    if (!list)
        return;
    // The numbers are the positions the pictures take in the list, so renumbering one changes what
    // users of that index show.
    const std::pair<int, const Picture*> pictures[] = {
        {0, &Print},  {2, &Add},   {3, &Edit},  {4, &Delete}, {6, &Undo},    {11, &Refresh},
        {12, &Close}, {19, &View}, {21, &Find}, {22, &Excel}, {25, &Verify}, {29, &UnVerify}};
    const QSignalBlocker quiet(list);
    list->Clear();
    // The loop fills 30 places, and those missing from the table, such as 1 and 5, get blank
    // pictures so that the later ones keep their numbers. A table entry above 29 needs a higher
    // bound here.
    for (int index = 0; index <= 29; ++index) {
        const Picture* picture = nullptr;
        for (const auto& [i, p] : pictures)
            if (i == index)
                picture = p;
        list->Add(TStandardPictures::Get('t', index, list, picture ? *picture : Picture()));
    }
    emit list->Changed();
}

void AddStandardTreeImages(TImageList* list) {
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->Clear();
    // Position 0 is a blank picture of full size, so an item using it shows nothing but keeps the
    // same indent as the others.
    list->Add(TStandardPictures::Get('n', 0, list, Picture()));
    list->Add(TStandardPictures::Get('n', 1, list, Category));
    list->Add(TStandardPictures::Get('n', 2, list, Leaf));
    list->Add(TStandardPictures::Get('n', 3, list, SelectedLeaf));
    emit list->Changed();
}
