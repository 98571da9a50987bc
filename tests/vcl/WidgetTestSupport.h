#pragma once
// Helpers for the widget tests: where ink landed in a rendered image.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>

// The smallest rectangle holding every pixel of `image` that differs clearly
// from `background`; an empty QRect when there is none.
inline QRect InkBounds(const QImage& image, const QColor& background = Qt::white,
                       int tolerance = 60) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int diff = qAbs(c.red() - background.red()) +
                             qAbs(c.green() - background.green()) +
                             qAbs(c.blue() - background.blue());
            if (diff > tolerance) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Whether some pixel of the image is not fully transparent.
inline bool HasOpaquePixels(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                return true;
    return false;
}

// Whether the icon shows exactly the picture of `image`.
inline bool SameImage(const QIcon& icon, const QPixmap& image) {
    if (icon.isNull() || image.isNull())
        return icon.isNull() && image.isNull();
    return icon.pixmap(image.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
           image.toImage().convertToFormat(QImage::Format_ARGB32);
}
