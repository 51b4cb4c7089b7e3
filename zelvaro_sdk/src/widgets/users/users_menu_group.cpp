/*
 * Lays out a text and a flat link button in one row and runs the given callback when the link is
 * clicked. The constructor creates both without text and retranslate() fills them in, while
 * applyTheme() sets fonts, colour and icon.
 */
#include "widgets/users/users_menu_group.h"

#include "app_localizations.h"
#include "widgets/users/people_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zel {

UsersMenuGroup::UsersMenuGroup(std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("UsersMenuGroup"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    m_text = zelMakeLabel(QString());
    m_link = new QPushButton;
    m_link->setObjectName(QStringLiteral("usersCreateGroupChat"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setMinimumHeight(44);
    // An empty callback is allowed; the link then does nothing.
    connect(m_link, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    row->addWidget(m_text);
    row->addWidget(m_link);
    row->addStretch();
    retranslate();
}

void UsersMenuGroup::applyTheme()
{
    QFont font = zelText().bodyMedium.font();
    m_text->setFont(font);
    // The label already holds its own copy of the font, so just the link turns semi-bold.
    font.setWeight(QFont::DemiBold);
    m_link->setFont(font);
    QPalette p = m_link->palette();
    p.setColor(QPalette::ButtonText, zel().primary.accent);
    m_link->setPalette(p);
    // The colour is drawn into the icon's pixels, so a new accent colour needs a newly rendered
    // icon.
    m_link->setIcon(peopleIcon(zelIconPath("custom_icons__team.svg"), 18, zel().primary.accent));
}

void UsersMenuGroup::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_text->setText(t.usersSelectOneOr());
    m_link->setText(t.usersCreateGroupChat());
}

} // namespace zel
