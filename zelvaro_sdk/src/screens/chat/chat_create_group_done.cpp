/*
 * Builds the title step of a group chat and reports the result through createRequested without
 * creating anything itself. The button's enabled state follows the title text, and both the button
 * and the Return key end in create, which emits the text and the user list. Fixed texts are filled
 * in by retranslate, which the constructor calls once the widgets exist.
 */
#include "screens/chat/chat_create_group_done.h"

#include "app_localizations.h"
#include "widgets/images/user_card.h"
#include "zel_localization_scope.h"
#include "zel_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

QString ChatCreateGroupDone::validateTitle(const QString &title, const QString &requiredText)
{
    // An empty result means valid. A single space passes, as only a zero-length title is refused.
    return title.isEmpty() ? requiredText : QString();
}

ChatCreateGroupDone::ChatCreateGroupDone(QList<ZelUser> users, QWidget *parent)
    : ZelWidget(parent)
    , m_users(std::move(users))
{
    setObjectName(QStringLiteral("ChatCreateGroupDone"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_create = new QPushButton;
    m_create->setObjectName(QStringLiteral("chatGroupCreate"));
    m_create->setDefault(true);
    m_create->setProperty("zelFilled", true);
    // The title starts empty and textChanged has not fired yet, so the disabled state is set by
    // hand.
    m_create->setEnabled(false);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("chatGroupTitle"));
    // The field keeps the validator, so it holds a guarded pointer and reports no error once this
    // widget is gone.
    QPointer<ChatCreateGroupDone> self(this);
    m_field = new ZelTextField(
        ZelL10nContext::l10n(this).chatGroupTitleLabel(), m_title, [self](const QString &value) {
            return self ? validateTitle(value, ZelL10nContext::l10n(self).chatGroupTitleRequired())
                        : QString();
        });
    column->addWidget(m_field);
    // Blanks count as text: the title is sent as typed.
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_create->setEnabled(!text.isEmpty()); });
    connect(m_create, &QPushButton::clicked, this, &ChatCreateGroupDone::create);
    // Return obeys the same condition as the button, so an empty title emits nothing.
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (m_create->isEnabled())
            create();
    });

    m_people = new QScrollArea;
    m_people->setObjectName(QStringLiteral("chatGroupPeople"));
    m_people->setWidgetResizable(true);
    m_people->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const ZelUser &user : std::as_const(m_users)) {
        auto *card = new UserCard(user, false, [] {});
        card->setObjectName(QStringLiteral("chatGroupUser-%1").arg(user.id));
        rows->addWidget(card);
    }
    // The stretch takes the spare height and keeps a short list at the top.
    rows->addStretch(1);
    m_people->setWidget(list);
    column->addWidget(m_people, 1);
    // Runs last because it uses m_create and m_field; the button has no text before this.
    retranslate();
}

void ChatCreateGroupDone::create()
{
    Q_EMIT createRequested(m_title->text(), m_users);
}

void ChatCreateGroupDone::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_create->setText(t.chatGroupCreate());
    // The field's label is set once, at its creation.
    if (auto *label = m_field->findChild<QLabel *>())
        label->setText(t.chatGroupTitleLabel());
}

} // namespace zel
