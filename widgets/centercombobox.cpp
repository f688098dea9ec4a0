/*
 * Draws the combo box through the style, then paints its current text over the edit field with the
 * push-button label control, which centres it, and with no icon.
 */
#include "widgets/centercombobox.h"

#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

void CenterCombobox::paintEvent(QPaintEvent*) {
    QStyleOptionComboBox box;
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        initStyleOption(&box);
        painter.drawComplexControl(QStyle::CC_ComboBox, box);
    }
    QPainter painter(this);
    QStyleOptionButton label;
    label.initFrom(this);
    label.rect = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
    label.text = box.currentText;
    label.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonLabel, &label, &painter, this);
}
