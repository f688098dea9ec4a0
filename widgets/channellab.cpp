/*
 * Keeps two style sheets, grey and the channel's colour, and picks one from two flags: current,
 * set by the owner, and pressed, flipped by each click. Either flag alone shows the colour; every
 * press change is emitted.
 */
#include "widgets/channellab.h"

#include <QColor>
#include <QMouseEvent>

#include "shell/appdata.h"

ChannelLab::ChannelLab(QWidget* parent)
    : QLabel(parent), m_normalStyle(QStringLiteral("QLabel{color: #dcdcdc;border:2px solid #dcdcdc}")) {
    setStyleSheet(m_normalStyle);
    setMaximumHeight(18);
}

void ChannelLab::setChannelId(int id) {
    m_channelId = static_cast<qint16>(id);
    const QColor colour = AppData::channelColor(m_channelId);
    // The colour goes into the sheet as decimal r,g,b, so a pure red channel gives "rgb(255,0,0)"
    // for both text and border.
    const QString c = QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    m_selectedStyle = QStringLiteral("QLabel{color: rgb(") + c + QStringLiteral(") ; border:2px solid rgb(") +
                      c + QStringLiteral(") }");
}

void ChannelLab::setCurrent(bool on) {
    m_current = on;
    // A pressed label already shows the coloured sheet, so losing current leaves it coloured until
    // the press is cleared.
    if (!m_pressed)
        setStyleSheet(on ? m_selectedStyle : m_normalStyle);
}

void ChannelLab::clearPressed() {
    m_pressed = false;
    setStyleSheet(m_normalStyle);
    emit si_channelLab_pressed(m_channelId, false);
}

void ChannelLab::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_pressed = !m_pressed;
    // A current label keeps its colour whatever the press state.
    if (!m_current)
        setStyleSheet(m_pressed ? m_selectedStyle : m_normalStyle);
    emit si_channelLab_pressed(m_channelId, m_pressed);
}
