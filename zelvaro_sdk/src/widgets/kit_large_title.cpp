/*
 * Shows a bar with a back button and an optional trailing widget above a large wrapping title. The
 * button calls the navigation hooks and is visible only when they report that going back is
 * possible. That is asked at construction and again at each show event, while retranslate and
 * applyTheme refresh the words and colours.
 */
#include "kit_large_title.h"

#include "app_localizations.h"
#include "utils/zel_ui_hooks.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

KitLargeTitle::KitLargeTitle(QString title, QWidget *trailing, QWidget *parent)
    : ZelWidget(parent)
    , m_back(new QToolButton)
    , m_title(zelMakeLabel(title))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    m_back->setFixedSize(44, 44);
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    auto *icon = new ZelIcon(zelIconPath("arrow__arrow_left_2.svg"), 26);
    auto *iconLayout = new QHBoxLayout(m_back);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    connect(m_back, &QToolButton::clicked, this, [] { ZelUiHooks::goBack(); });
    bar->addWidget(m_back);
    // Keeps the trailing widget at the end of the bar even when the back button is hidden.
    bar->addStretch();
    if (trailing)
        bar->addWidget(trailing);
    auto *barHost = new QWidget;
    // A layout has no fixed height of its own, hence the host widget. The 44 px button and two
    // margins of 2 make 48, and the bar keeps that height without the button.
    barHost->setFixedHeight(48);
    barHost->setLayout(bar);
    column->addWidget(barHost);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(16, 0, 16, 16);
    m_title->setProperty("zelHeading", true);
    column->addWidget(m_title);
    m_back->setVisible(ZelUiHooks::canGoBack());
    retranslate();
}

void KitLargeTitle::retranslate()
{
    m_back->setToolTip(ZelL10nContext::l10n(this).commonBack());
    m_back->setAccessibleName(m_back->toolTip());
}

void KitLargeTitle::showEvent(QShowEvent *event)
{
    // The answer may have changed since construction, so it is read afresh.
    m_back->setVisible(ZelUiHooks::canGoBack());
    ZelWidget::showEvent(event);
}

void KitLargeTitle::applyTheme()
{
    // The arrow is not kept as a member; it is found as a child of the button.
    if (auto *icon = m_back->findChild<ZelIcon *>())
        icon->setColor(zel().primary.text);
    m_back->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    zelStyleLabel(m_title, zelText().displaySmall.withWeight(700), zel().textPrimary);
}

} // namespace zel
