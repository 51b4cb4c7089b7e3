/*
 * Lays out the event screen's back, star and more buttons in one row and hands each the callback
 * it was given. The starred state is fixed at construction: it picks the star's tint and name, and
 * nothing here changes it later, so showing the other state takes a new bar.
 */
#include "screens/event/event_top_bar.h"

#include "app_localizations.h"
#include "kit_round_button.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_translated.h"

#include <QHBoxLayout>

namespace zel {

EventTopBar::EventTopBar(bool starred, std::function<void()> onBack, std::function<void()> onStar,
                         std::function<void()> onMore, QWidget *parent)
    : ZelWidget(parent)
    , m_starred(starred)
{
    setObjectName(QStringLiteral("eventTopBar"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    m_back = new KitRoundButton(zelIconPath("arrow__arrow_left_1.svg"), t.commonBack(),
                                std::move(onBack));
    m_back->setObjectName(QStringLiteral("event-back"));
    row->addWidget(m_back);
    row->addStretch(1);
    // Stays empty for an event that is not starred, so the button is then given no tint.
    std::optional<ZelColor> tint;
    if (starred)
        tint = ZelThemeContext::zel(this).palette(4).accent;
    m_star = new KitRoundButton(zelIconPath("general__star.svg"),
                                starred ? t.eventUnstar() : t.eventStar(), std::move(onStar), tint);
    m_star->setObjectName(QStringLiteral("event-star"));
    row->addWidget(m_star);
    row->addSpacing(8);
    m_more = new KitRoundButton(zelIconPath("interface__menu_kebab_horizontal.svg"), t.commonMore(),
                                std::move(onMore));
    m_more->setObjectName(QStringLiteral("actor-menu"));
    row->addWidget(m_more);
    // Renews tooltips and accessible names from the texts passed in, choosing the star's by
    // m_starred. The callback reads all three button members, so it is registered after they are
    // assigned.
    ZelL10nContext::translated(this, [this](const AppLocalizations &t) {
        const QPair<KitRoundButton *, QString> named[] = {
            {m_back, t.commonBack()},
            {m_star, m_starred ? t.eventUnstar() : t.eventStar()},
            {m_more, t.commonMore()}};
        for (const auto &[button, name] : named) {
            button->setToolTip(name);
            button->setAccessibleName(name);
        }
    });
}

} // namespace zel
