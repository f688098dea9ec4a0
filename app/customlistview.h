// Popup view of the source combo boxes: the highlighted row follows clicks and
// keys only, never the mouse pointer.
#ifndef APP_CUSTOMLISTVIEW_H
#define APP_CUSTOMLISTVIEW_H

#include <QListView>

class CustomListView : public QListView {
    Q_OBJECT
public:
    CustomListView();

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif
