/*
 * Shows a label with either an icon or a progress ring on a coloured box, chosen by a state that
 * is fixed at construction. The colours come from colorsFor, which applyTheme uses for the
 * foreground and paintEvent for the box, so both follow the same table. The widget may be taller
 * than the box it paints, and chipRect works out where the box goes.
 */
#include "kit_esign_chip.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

namespace {
// A 14 px progress ring of stroke 2 in the chip's foreground.
class EsignRing : public QWidget
{
public:
    explicit EsignRing(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
    }
    // Set from applyTheme and read at the next paint.
    ZelColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color.q(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, and negative spans run clockwise. The
        // arc starts at 12 o'clock and covers 270 degrees, ending at 9 o'clock. The pen adds 1 px
        // around the 12 px rectangle, which makes 14 px across.
        p.drawArc(QRectF(2, 2, 12, 12), 90 * 16, -270 * 16);
    }
};
} // namespace

KitEsignChip::KitEsignChip(KitEsignState state, QString iconPath, QString label,
                           std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_state(state)
    , m_icon(new ZelIcon(std::move(iconPath), 16))
    , m_ring(new EsignRing)
    , m_label(zelMakeLabel(label))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *chip = new QHBoxLayout;
    chip->setContentsMargins(10, 5, 10, 5);
    chip->setSpacing(6);
    chip->addWidget(m_icon);
    chip->addWidget(m_ring);
    chip->addWidget(m_label);
    outer->addLayout(chip);
    // Both widgets sit in the layout, but just one is shown; a hidden one takes no room or
    // spacing.
    m_icon->setVisible(!showsRing());
    m_ring->setVisible(showsRing());
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    // An empty callback is replaced by one that does nothing, so the tap action can be called in
    // either case.
    setTapAction(onTap ? std::move(onTap) : std::function<void()>([] {}));
}

KitEsignChip::Colors KitEsignChip::colorsFor(const ZelColors &c, KitEsignState state)
{
    switch (state) {
    case KitEsignState::action:
    case KitEsignState::busy:
        return {c.primary.fill, c.primary.onFill, std::nullopt};
    case KitEsignState::signed_:
        return {c.primary.subtle, c.primary.text, c.primary.border};
    case KitEsignState::waiting:
        return {c.surfaceRaised, c.textSecondary, c.border};
    case KitEsignState::rejected:
        return {c.error.subtle, c.error.text, c.error.border};
    // Leaves the switch for the final return, which gives every path a result.
    case KitEsignState::done:
        break;
    }
    return {c.success.subtle, c.success.text, c.success.border};
}

QRect KitEsignChip::chipRect() const
{
    const QRect inner = layout()->itemAt(0)->geometry();
    // Centres the box vertically: an inner height of 30 in a widget 44 high gives a top of 7.
    return QRect(inner.left(), (height() - inner.height()) / 2, inner.width(), inner.height());
}

void KitEsignChip::applyTheme()
{
    const Colors colors = colorsFor(zel(), m_state);
    m_icon->setColor(colors.foreground);
    // The cast holds because the constructor always creates m_ring as an EsignRing.
    static_cast<EsignRing *>(m_ring)->color = colors.foreground;
    zelStyleLabel(m_label, zelText().labelLarge, colors.foreground);
}

void KitEsignChip::paintEvent(QPaintEvent *)
{
    const Colors colors = colorsFor(zel(), m_state);
    QPainter p(this);
    zelPaintBox(p, QRectF(chipRect()), 8, colors.background, colors.border);
}

QString KitEsignChip::label() const
{
    return m_label->text();
}

void KitEsignChip::setLabel(const QString &label)
{
    if (label == m_label->text())
        return;
    m_label->setText(label);
    // The size policy is fixed, so the width follows the size hint; the parent layout must ask for
    // it again.
    updateGeometry();
}

} // namespace zel
