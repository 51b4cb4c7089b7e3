/*
 * Shows an icon and an optional label in a rounded box whose colours follow from tone and
 * solidity. Both applyTheme, for the icon and the text, and paintEvent, for the box, go through
 * colorsFor, so content and background come from the same choice. The constructor sets the sizes
 * for the compact or regular form, while the label's width waits for applyTheme.
 */
#include "kit_pill.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

KitPill::KitPill(QString iconPath, QString text, KitTone tone, bool solid, bool compact,
                 QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
    , m_tone(tone)
    , m_solid(solid)
    , m_compact(compact)
    , m_icon(new ZelIcon(std::move(iconPath), compact ? 12 : 14))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? QMargins(6, 2, 6, 2) : QMargins(10, 5, 10, 5));
    row->setSpacing(compact ? 2 : 4);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // An icon-only pill has no label at all, so m_label stays null and no spacing follows the
    // icon.
    if (!m_text.isEmpty()) {
        m_label = zelMakeLabel(m_text);
        m_label->setMinimumWidth(0);
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
    }
    // Maximum keeps the pill from growing past its size hint when the surrounding layout has width
    // to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

// Solid is tested first, so a solid neutral pill still uses its palette's fill. Of the rest, only
// the toned pills get a border; neutral uses the general muted surface.
KitPill::Colors KitPill::colorsFor(const ZelColors &c, KitTone tone, bool solid)
{
    const ZelStatusColors &palette = kitTonePalette(c, tone);
    if (solid)
        return {palette.fill, palette.onFill, std::nullopt};
    if (tone != KitTone::neutral)
        return {palette.subtle, palette.text, palette.containerStrong};
    return {c.surfaceMuted, c.textSecondary, std::nullopt};
}

void KitPill::applyTheme()
{
    const Colors colors = colorsFor(zel(), m_tone, m_solid);
    m_icon->setColor(colors.content);
    if (m_label) {
        zelStyleLabel(m_label, m_compact ? zelText().labelMedium : zelText().labelLarge,
                      colors.content);
        // The text may shrink but asks for its natural width.
        m_label->setMinimumWidth(0);
        // Measured after zelStyleLabel, so that it goes by the font the label has by then; an
        // advance of 40 px gives a width of 41.
        m_label->setFixedWidth(m_label->fontMetrics().horizontalAdvance(m_text) + 1);
    }
}

void KitPill::paintEvent(QPaintEvent *)
{
    const Colors colors = colorsFor(zel(), m_tone, m_solid);
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 9999, colors.background, colors.border);
}

} // namespace zel
