/*
 * Stacks an icon, a title and, when given, a message and an action in a column that stays centred
 * in the room it gets. The constructor fixes the structure and spacing, while applyTheme sets
 * colours and fonts, so a theme change needs no rebuild. EmptyWidgetBox reuses this block and only
 * decides which title it shows.
 */
#include "kit_empty_state.h"

#include "app_localizations.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zel {

KitEmptyState::KitEmptyState(QString iconPath, QString title, QString message, QWidget *action,
                             bool liveRegion, bool compact, QWidget *parent)
    : ZelWidget(parent)
    , m_compact(compact)
    , m_icon(new ZelIcon(std::move(iconPath), compact ? 20 : 24))
    , m_title(zelMakeLabel(title))
{
    auto *outer = new QHBoxLayout(this);
    const int vertical = compact ? 20 : 32;
    outer->setContentsMargins(24, vertical, 24, vertical);
    auto *block = new QWidget;
    block->setMaximumWidth(320);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 6 : 8);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    if (!message.isEmpty()) {
        column->addSpacing(4);
        m_message = zelMakeLabel(message);
        m_message->setWordWrap(true);
        m_message->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_message);
    }
    // The layout makes the action a child of the block, so it is deleted together with it.
    if (action) {
        column->addSpacing(compact ? 12 : 16);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    // Centred by the stretches, not by an alignment: an aligned block takes
    // its preferred width while its height is asked for the whole width, so
    // a wrapped message would lose its last line.
    outer->addStretch(1);
    // The weight of 100 against 1 and 1 gives the block nearly all the room until it reaches its
    // maximum. In a 900 px widget the margins leave 852, the block stops at 320, and each stretch
    // takes 266.
    outer->addWidget(block, 100, Qt::AlignTop);
    outer->addStretch(1);
    setProperty("zelLiveRegion", liveRegion);
    setAccessibleName(title);
}

void KitEmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void KitEmptyState::applyTheme()
{
    const ZelColors &c = zel();
    const ZelTextTheme &t = zelText();
    m_icon->setColor(c.textSecondary);
    zelStyleLabel(m_title, (m_compact ? t.labelLarge : t.titleMedium).withWeight(600),
                  c.textStrong);
    // The message label exists only if the constructor got a message that was not empty.
    if (m_message)
        zelStyleLabel(m_message, m_compact ? t.bodySmall : t.bodyMedium, c.textSecondary);
}

EmptyWidgetBox::EmptyWidgetBox(QString text, QWidget *parent)
    : KitEmptyState(zelIconPath("ecommerce__box.svg"), text, {}, nullptr, false, false, parent)
    , m_text(std::move(text))
{
    // The base constructor cannot reach this class's override, so the default title has to be set
    // here.
    retranslate();
}

void EmptyWidgetBox::retranslate()
{
    // A given text stays the same in every language; only the fallback follows the localization.
    setTitle(m_text.isEmpty() ? ZelL10nContext::l10n(this).listNoData() : m_text);
}

} // namespace zel
