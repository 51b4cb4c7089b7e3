/*
 * Arranges a title row and a child view either as a painted card or as a flat block without a
 * card. All changes of form, title or icon go through rebuild, which throws the header away and
 * makes a new one while keeping the caller's trailing and child views. The constructor starts in
 * card form; applyTheme then asks KitFlatSections for the wanted form and rebuilds only if it
 * differs. Painting and layout margins share m_outer, so the content stays inside the painted
 * card.
 */
#include "kit_section.h"

#include "kit_field_label.h"
#include "kit_flat_sections.h"
#include "kit_section_header.h"
#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

KitSection::KitSection(QString title, QWidget *trailing, QWidget *child, QMargins innerPadding,
                       QMargins outerMargin, QWidget *parent)
    : ZelWidget(parent)
    , m_title(std::move(title))
    , m_trailing(trailing)
    , m_child(child)
    , m_inner(innerPadding)
    , m_outer(outerMargin)
{
    // Must come before rebuild, which fetches this layout and casts it to QVBoxLayout without a
    // check.
    new QVBoxLayout(this);
    rebuild(false);
}

// With both views the top shrinks: 16 becomes 4, and 8 becomes 0 rather than -4. With only one of
// them the padding is returned unchanged.
QMargins KitSection::effectivePadding(QMargins inner, bool hasTitle, bool hasTrailing)
{
    if (hasTitle && hasTrailing)
        inner.setTop(std::max(0, inner.top() - 12));
    return inner;
}

QRect KitSection::cardRect() const
{
    return rect().marginsRemoved(m_outer);
}

void KitSection::applyTheme()
{
    const bool flat = KitFlatSections::of(this);
    if (flat != m_flat || !m_built)
        rebuild(flat);
}

// Order matters here. The trailing view is a child of the old header and would be deleted with it,
// so it moves to the section first; the child leaves the layout so that it can be added again
// after the new header.
void KitSection::rebuild(bool flat)
{
    m_flat = flat;
    m_built = true;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Take the caller's views out before the header that holds the trailing view goes.
    if (m_trailing)
        m_trailing->setParent(this);
    if (m_child)
        layout->removeWidget(m_child);
    // Deleting the header also takes it out of the layout. With an icon, m_header is the whole
    // title row, so the icon goes too; on the first run it is null and nothing happens.
    delete m_header;
    m_header = nullptr;
    layout->setSpacing(0);
    const bool hasTitle = !m_title.isEmpty();
    if (flat) {
        layout->setContentsMargins(0, 0, 0, 20);
        if (hasTitle)
            m_header = new KitFieldLabel(m_title, m_trailing);
    } else {
        // The outer margin lies outside the card and the padding inside it. An outer top of 8 and
        // an inner top of 16 put the header at 12 when there is a title and a trailing view (8 +
        // 4), else at 24.
        layout->setContentsMargins(m_outer + effectivePadding(m_inner, hasTitle, m_trailing));
        if (hasTitle)
            m_header = new KitSectionHeader(m_title, m_trailing);
    }
    // Without a title there is no header, and the icon is not shown either.
    if (m_header && !m_iconPath.isEmpty()) {
        // The icon before the title, centred on the title's row.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("kitSectionTitleRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *icon = new ZelIcon(m_iconPath, 16);
        icon->setObjectName(QStringLiteral("kitSectionIcon"));
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addWidget(m_header, 1);
        // The row now owns the real header, so keeping the row here lets the next rebuild delete
        // both at once.
        m_header = row;
    }
    if (m_header)
        layout->insertWidget(0, m_header);
    else if (m_trailing)
        m_trailing->hide(); // a trailing view belongs to the title row
    if (m_child)
        layout->addWidget(m_child);
    update();
}

void KitSection::setTitle(const QString &title)
{
    // An unchanged title returns early, which spares building the header again.
    if (title == m_title)
        return;
    m_title = title;
    if (m_built)
        rebuild(m_flat);
}

void KitSection::setIcon(const QString &iconPath)
{
    if (iconPath == m_iconPath)
        return;
    m_iconPath = iconPath;
    if (m_built)
        rebuild(m_flat);
}

void KitSection::paintEvent(QPaintEvent *)
{
    // The flat form has no card, so nothing is painted.
    if (m_flat)
        return;
    QPainter p(this);
    zelPaintBox(p, QRectF(cardRect()), 16, zel().surfaceRaised, zel().divider);
}

} // namespace zel
