/*
 * Shows the page for an unknown location, with a back button that leads out of it. The constructor
 * builds empty labels and lays them out, retranslate() fills in the texts, and applyTheme() sets
 * fonts and colours.
 */
#include "Zelvaro/route_not_found_screen.h"

#include "core/routing/app_route.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

RouteNotFoundScreen::RouteNotFoundScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_back(new QToolButton(this))
    , m_title(zelMakeLabel({}, this))
    , m_body(zelMakeLabel({}, this))
{
    setObjectName(QStringLiteral("RouteNotFoundScreen"));
    m_back->setObjectName(QStringLiteral("back"));
    // Back points towards the leading edge, which is on the right in right-to-left layouts.
    m_back->setArrowType(layoutDirection() == Qt::RightToLeft ? Qt::RightArrow : Qt::LeftArrow);
    m_back->setAutoRaise(true);
    m_back->setMinimumSize(44, 44);
    connect(m_back, &QToolButton::clicked, this, [] {
        ZelRouter &router = ZelRouter::instance();
        // An unknown location can be the first page on the stack, with nothing beneath it to pop.
        // The button then goes to the start route, so the user is not stuck here.
        if (router.canPop())
            router.pop();
        else
            Routes::init.go();
    });
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addStretch();
    layout->addWidget(m_body, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Must follow the creation of the button and both labels, as it writes to all three.
    retranslate();
}

void RouteNotFoundScreen::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleLarge, zel().textPrimary);
    zelStyleLabel(m_body, zelText().bodyLarge, zel().textSecondary);
}

void RouteNotFoundScreen::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_back->setToolTip(l10n.commonBack());
    m_back->setAccessibleName(l10n.commonBack());
    m_title->setText(l10n.shellNotFound());
    m_body->setText(l10n.shellPageNotFound());
}

void RouteNotFoundScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), zel().surface.q());
}

} // namespace zel
