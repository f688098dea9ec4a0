#include "app/customlistview.h"

CustomListView::CustomListView() : QListView(nullptr) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The combo box switches tracking on when it shows the popup; switch it off again.
bool CustomListView::event(QEvent* event) {
    setMouseTracking(false);
    return QListView::event(event);
}

void CustomListView::mouseMoveEvent(QMouseEvent* event) {
    Q_UNUSED(event);
}
