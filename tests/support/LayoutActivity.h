#pragma once
// LayoutActivity: counts the events that show a layout still moving inside
// one widget tree: geometry changes, layout requests, queued calls (a scroll
// bar shown or hidden later) and timers, of the tree's widgets and of the
// graphics scenes its views show (their items lay themselves out in posted
// events too). Past a bound within one round it swallows the posted ones,
// so that a layout feeding itself ends the round (and the test fails)
// instead of spinning for ever.
//
//   LayoutActivity activity(&window);
//   window.resize(640, 480);
//   ASSERT_TRUE(activity.Settle()) << "the layout does not settle";

#include <QObject>

class QEvent;
class QWidget;

class LayoutActivity : public QObject {
public:
    explicit LayoutActivity(QWidget* root);
    ~LayoutActivity() override;
    LayoutActivity(const LayoutActivity&) = delete;
    LayoutActivity& operator=(const LayoutActivity&) = delete;

    // Processes events until a round moves nothing; false when 20 rounds
    // did not get there or one of them spun.
    bool Settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the object is a widget of the tree, or a scene one of its views
    // shows, or an object of such a scene.
    bool Inside(QObject* object) const;

    QWidget* FRoot;
    int FCount = 0;
    bool FSpun = false;
};
