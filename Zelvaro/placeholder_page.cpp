/*
 * Stands in for a screen with two centred labels, its name and its parameters, painted on the
 * theme's surface colour.
 */
#include "Zelvaro/placeholder_page.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

// The labels read the members, since the parameters have been moved from; m_screen and m_detail
// must therefore stay declared before the labels.
PlaceholderPage::PlaceholderPage(QString screenName, QString detail, QWidget *parent)
    : ZelWidget(parent)
    , m_screen(std::move(screenName))
    , m_detail(std::move(detail))
    , m_title(zelMakeLabel(m_screen, this))
    , m_body(zelMakeLabel(m_detail, this))
{
    setObjectName(m_screen);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_body, 0, Qt::AlignHCenter);
    layout->addStretch();
    m_body->setVisible(!m_detail.isEmpty());
}

void PlaceholderPage::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleLarge, zel().textPrimary);
    zelStyleLabel(m_body, zelText().bodyMedium, zel().textSecondary);
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), zel().surface.q());
}

} // namespace zel
