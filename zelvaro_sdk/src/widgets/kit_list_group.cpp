/*
 * Stacks an optional header label, a card of caller-supplied rows and an optional footer label in
 * one column. The constructor does the whole layout once; the fonts and colours of the two labels
 * are left to applyTheme. The card and the dividers are small private widgets that read the theme
 * while painting, so they keep no colours of their own. The group and its rows share two
 * properties, "zelRoundTop" and "zelRoundBottom", which KitListRow reads back when it draws its
 * ink.
 */
#include "kit_list_group.h"

#include "zel_paint.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

namespace {
// The rounded card behind the rows.
class GroupCard : public ZelWidget
{
public:
    GroupCard() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), 16, zel().surfaceRaised, zel().divider);
    }
};

class Divider : public ZelWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), zel().divider.q());
    }
};
} // namespace

KitListGroup::KitListGroup(QString header, QString footer, std::vector<QWidget *> rows,
                           QWidget *parent)
    : ZelWidget(parent)
    , m_card(new GroupCard)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 20);
    column->setSpacing(0);
    if (!header.isEmpty()) {
        m_header = zelMakeLabel(header.toUpper());
        m_header->setContentsMargins(4, 0, 4, 8);
        m_header->setProperty("zelHeading", true);
        column->addWidget(m_header);
    }
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    // A divider goes in before each row but the first, so three rows give two dividers and an
    // empty list gives none.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto *divider = new Divider;
            m_dividers.push_back(divider);
            cardLayout->addWidget(divider);
        }
        // The first and last rows round their hover and press ink to the card.
        rows[i]->setProperty("zelRoundTop", i == 0);
        // A single row gets both flags, since i is 0 and i + 1 equals the size, so all four of its
        // corners are rounded.
        rows[i]->setProperty("zelRoundBottom", i + 1 == rows.size());
        cardLayout->addWidget(rows[i]);
    }
    column->addWidget(m_card);
    if (!footer.isEmpty()) {
        m_footer = zelMakeLabel(footer);
        m_footer->setWordWrap(true);
        m_footer->setContentsMargins(4, 8, 4, 0);
        column->addWidget(m_footer);
    }
}

// In the group's own coordinates, because the card is its direct child.
QRect KitListGroup::cardRect() const
{
    return m_card->geometry();
}

// Either label is null when its text was empty at construction, hence the checks.
void KitListGroup::applyTheme()
{
    if (m_header)
        zelStyleLabel(m_header, zelText().labelMedium.withLetterSpacing(0.8),
                      zel().textPlaceholder);
    if (m_footer)
        zelStyleLabel(m_footer, zelText().bodySmall, zel().textSecondary);
}

// Empty on purpose of layout: the box is drawn by the card, which leaves the header, the footer
// and the margins without a background.
void KitListGroup::paintEvent(QPaintEvent *) {}

} // namespace zel
