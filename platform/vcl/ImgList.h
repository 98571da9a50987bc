#pragma once
// TImageList: the class library's list of equally sized images, on QObject
// holding QPixmaps. Images are addressed by index (Width x Height, 16 x 16 by
// default); GetIcon answers a QIcon for tool buttons, menu items and tree
// nodes, Draw paints one image. Changed() tells the controls that show the
// list's images to fetch them again; ReplaceImageList switches a control to
// another list.
//
// AddStandardToolImages and AddStandardTreeImages fill a list with this
// application's pictures at the indexes the module uses.

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <utility>
#include <vector>

#include "Component.h"

class QPainter;
class TCanvas;

class TImageList : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;
    QObject* AsQObject() override { return this; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size empties the list, as the class library does.
    void SetWidth(int width);
    void SetHeight(int height);

    int Count() const { return static_cast<int>(FImages.size()); }
    // Adds an image, scaled to the list's size; answers its index.
    int Add(const QPixmap& image);
    void Clear();

    // The image at `index`; a null icon/pixmap outside the list.
    QIcon GetIcon(int index) const;
    QPixmap GetBitmap(int index) const;
    // Paints image `index` with its top-left corner at (x, y); a disabled
    // image is drawn greyed.
    void Draw(QPainter* painter, int x, int y, int index, bool enabled = true) const;
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;

signals:
    void Changed();

private:
    int FWidth = 16;
    int FHeight = 16;
    std::vector<QPixmap> FImages;
};

// Points the image list field `current` of a control that shows the list's
// images (`holder`, with `context` its QObject) at `images`: the old list's
// Changed connection and free notification are dropped, the new list's are
// taken, and its Changed() calls `changed` from then on. The holder still
// clears the field when it hears the list go (Notification). Answers false,
// doing nothing, when `images` is the current list already.
template <class Changed>
bool ReplaceImageList(TComponent& holder, const QObject* context, TImageList*& current,
                      QMetaObject::Connection& connection, TImageList* images, Changed&& changed) {
    if (images == current)
        return false;
    if (current) {
        QObject::disconnect(connection);
        holder.RemoveFreeNotification(current);
    }
    current = images;
    if (images) {
        holder.FreeNotification(images);
        connection =
            QObject::connect(images, &TImageList::Changed, context, std::forward<Changed>(changed));
    }
    return true;
}

// Tool bar and command images: 0 print, 2 add, 3 edit, 4 delete, 6 undo,
// 11 refresh, 12 close, 19 view, 21 find, 22 Excel export, 25 verify,
// 29 cancel verification; the other indexes up to 29 are empty pictures.
void AddStandardToolImages(TImageList* list);
// Tree images: 0 empty, 1 category, 2 leaf, 3 selected leaf.
void AddStandardTreeImages(TImageList* list);
