/*
 * Paints a pulsing dot beside a localised label. The layout leaves room for the dot, and
 * paintEvent() draws it with the opacity the pulse supplies. Theme changes and showing the widget
 * both call sync() on the pulse.
 */
#include "recording_indicator.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"
#include "zel_pulse.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

RecordingIndicator::RecordingIndicator(QWidget *parent)
    : ZelWidget(parent)
    , m_blink(new ZelPulse(this, 800, 0.3, 1.0, true))
    , m_label(zelMakeLabel({}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Keeps the label off the 7 px at the left edge where paintEvent() draws the dot.
    row->addSpacing(7);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
}

void RecordingIndicator::retranslate()
{
    m_label->setText(ZelL10nContext::l10n(this).shellRecording());
}

void RecordingIndicator::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelSmall.withHeight(1.0), zel().error.text);
    m_blink->sync();
}

void RecordingIndicator::showEvent(QShowEvent *event)
{
    m_blink->sync();
    ZelWidget::showEvent(event);
}

void RecordingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without animations the dot rests fully visible.
    p.setOpacity(m_blink->isRunning() ? m_blink->value() : 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(zel().error.fill.q());
    // Centred in height: 15 px gives y = 4, and 2.0 keeps the half pixel of even heights.
    p.drawEllipse(QRectF(0, (height() - 7) / 2.0, 7, 7));
}

} // namespace zel
