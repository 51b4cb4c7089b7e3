/*
 * Lays out a call page on the stage's gradient and arranges the round call controls in a dock. The
 * scaffold forces the dark theme on itself, puts a background inside and stacks header and body in
 * a column on that background. Header and body can be swapped later; the scaffold then deletes the
 * one it replaces. The dock places its controls in a strip, optionally scrollable, and wraps it in
 * glass or paints its own panel behind it.
 */
#include "screens/meeting/stage/call_stage_scaffold.h"

#include "screens/meeting/stage/call_stage.h"
#include "theme/zel_theme.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>

namespace zel {

CallStageBackground::CallStageBackground(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() covers the whole rectangle, so Qt need not clear it first. A paint that left a
    // part out would show stale pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (child) {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(child);
    }
}

void CallStageBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, CallStage::gradientTop());
    gradient.setColorAt(1, CallStage::background());
    p.fillRect(rect(), gradient);
}

CallStageScaffold::CallStageScaffold(QWidget *header, QWidget *body, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
    , m_body(body)
{
    // The stage is dark whatever the application's theme.
    new ZelThemeScope(this, ZelTheme::dark());
    // Made without a child: given one, the background would install a layout of its own, and since
    // a widget takes just one, m_column could not be set on it.
    auto *background = new CallStageBackground;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    m_column = new QVBoxLayout(background);
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(8);
    m_column->addWidget(m_header);
    m_column->addWidget(m_body, 1);
    // Inset start 12 and end 12 for the header; its own bottom inset is the spacing.
    if (m_header)
        m_header->setContentsMargins(12, 0, 12, 0);
}

void CallStageScaffold::setBody(QWidget *body)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    // Stretch 1, as in the constructor, so the new body takes the height the header leaves.
    m_column->addWidget(m_body, 1);
}

void CallStageScaffold::setHeader(QWidget *header)
{
    if (m_header) {
        m_column->removeWidget(m_header);
        m_header->deleteLater();
    }
    m_header = header;
    if (m_header)
        m_header->setContentsMargins(12, 0, 12, 0);
    m_column->insertWidget(0, m_header);
}

CallControlsDock::CallControlsDock(QList<QWidget *> controls, Qt::Orientation direction, bool glass,
                                   std::optional<QSize> limits, bool compact, QWidget *parent)
    : ZelWidget(parent)
    , m_glass(glass)
{
    auto *strip = new QWidget;
    auto *line = new QBoxLayout(
        direction == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing(compact));
    for (QWidget *control : controls)
        line->addWidget(control);
    QWidget *content = strip;
    // With limits the strip goes into a scroll area with hidden bars, so controls beyond the
    // maximum size are scrolled to and do not enlarge the dock.
    if (limits) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(strip);
        scroll->setWidgetResizable(true);
        scroll->setMaximumSize(*limits);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        content = scroll;
    }
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // 12 for a glass dock that is not compact, 8 otherwise. Glass takes it as inner padding, the
    // panel as the dock's own margins.
    const int pad = inset(glass, compact);
    if (glass) {
        box->addWidget(new ZelGlass(content, 999, QMargins(pad, pad, pad, pad), true, false));
    } else {
        box->setContentsMargins(pad, pad, pad, pad);
        box->addWidget(content);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CallControlsDock::paintEvent(QPaintEvent *)
{
    // In glass mode ZelGlass draws the surface, so no panel is painted under it.
    if (m_glass)
        return;
    QPainter p(this);
    const QRectF box(rect());
    paintBoxShadows(p, box, 20, zelShadows().level(7));
    zelPaintBox(p, box, 20, zel().color(7).withOpacity(0.92), zel().color(23));
}

} // namespace zel
