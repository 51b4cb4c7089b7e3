/*
 * Builds a floating row of destination tabs on a glass panel and tells the owner which one was
 * tapped. The bar makes one tab for each destination at construction, and a tab's selection is
 * fixed from then on, so showing another current tab takes a new bar. A language change only
 * rewrites the labels, matching tabs to destinations by id.
 */
#include "screens/home/home_nav_bar.h"

#include "zel_glass.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

// The icon and the label read m_destination, not the parameter, which has been moved from by then.
// This relies on m_destination being declared before them in the class.
HomeNavTab::HomeNavTab(HomeNavDestination destination, bool selected, std::function<void()> onTap,
                       QWidget *parent)
    : ZelWidget(parent)
    , m_destination(std::move(destination))
    , m_selected(selected)
    , m_icon(new ZelIcon(m_destination.icon, 24))
    , m_label(zelMakeLabel(m_destination.label))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(2);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    setMinimumSize(72, 52);
    setObjectName(QStringLiteral("homeTab:") + m_destination.id);
    setAccessibleName(m_destination.label);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    setTapAction(std::move(onTap));
}

void HomeNavTab::setLabel(const QString &label)
{
    m_destination.label = label;
    m_label->setText(label);
    setAccessibleName(label);
}

ZelColor HomeNavTab::background() const
{
    return m_selected ? zel().surfaceSelected : zel().transparent;
}

ZelColor HomeNavTab::foreground() const
{
    return m_selected ? zel().primary.text : zel().textSecondary;
}

void HomeNavTab::applyTheme()
{
    m_icon->setColor(foreground());
    zelStyleLabel(m_label, zelText().labelMedium, foreground());
}

void HomeNavTab::paintEvent(QPaintEvent *)
{
    // An unselected tab paints no box, so what lies behind it shows through.
    if (!m_selected)
        return;
    QPainter p(this);
    // Half the height as the radius gives a pill: a tab 52 px high gets 26.
    zelPaintBox(p, QRectF(rect()), height() / 2.0, background());
}

HomeNavBar::HomeNavBar(int currentTab, std::function<void(int)> onTabSelected, QWidget *parent)
    : ZelWidget(parent)
{
    auto *tabs = new QWidget;
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const HomeNavDestination &d : homeNavDestinations(ZelL10nContext::l10n(parent))) {
        // The AI destination opens a page or a chat; it never shows as the current tab.
        const bool selected = d.tabIndex && *d.tabIndex != 2 && *d.tabIndex == currentTab;
        std::function<void()> tap;
        // A destination without an index is no tab: it opens the settings and the owner's callback
        // is not called.
        if (!d.tabIndex)
            tap = [] { openHomeSettings(); };
        else
            tap = [onTabSelected, index = *d.tabIndex] { onTabSelected(index); };
        auto *tab = new HomeNavTab(d, selected, std::move(tap));
        m_tabs.append(tab);
        row->addWidget(tab);
    }
    auto *glass = m_glass = new ZelGlass(tabs, 32, QMargins(6, 6, 6, 6), false, true);
    auto *layout = new QHBoxLayout(this);
    // Kept off the bottom edge; the bar floats over the list.
    layout->setContentsMargins(0, 0, 0, 12);
    // Equal stretches on both sides keep the glass centred at its own width.
    layout->addStretch(1);
    layout->addWidget(glass);
    layout->addStretch(1);
    setAttribute(Qt::WA_TranslucentBackground);
}

void HomeNavBar::retranslate()
{
    // A destination without a tab here is skipped; tabs are neither added nor removed.
    for (const HomeNavDestination &d : homeNavDestinations(ZelL10nContext::l10n(this))) {
        if (HomeNavTab *t = tab(d.id))
            t->setLabel(d.label);
    }
}

QRect HomeNavBar::glassRect() const
{
    // The contents rect is in the glass's own coordinates, so its corner is mapped into the bar's.
    return QRect(m_glass->mapTo(this, m_glass->contentsRect().topLeft()),
                 m_glass->contentsRect().size());
}

int HomeNavBar::overhang() const
{
    return m_glass->contentsMargins().bottom();
}

HomeNavTab *HomeNavBar::tab(const QString &id) const
{
    for (HomeNavTab *t : m_tabs)
        if (t->destination().id == id)
            return t;
    return nullptr;
}

} // namespace zel
