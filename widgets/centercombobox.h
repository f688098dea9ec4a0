// The filter-type selector of a band column: its current text centred.
#ifndef WIDGETS_CENTERCOMBOBOX_H
#define WIDGETS_CENTERCOMBOBOX_H

#include <QComboBox>

class CenterCombobox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
