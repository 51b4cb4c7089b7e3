#include "user_card.h"

#include "app_localizations.h"
#include "context_menu.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_user_info_e.h"
#include "kit_check_box.h"
#include "utils/string_extensions.h"
#include "zel_avatar.h"
#include "zel_bidi.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
// Shows the selection only: a click on it is the card's tap, never a change.
class SelectedBox : public KitCheckBox
{
public:
    SelectedBox()
    {
        setObjectName(QStringLiteral("userCardCheck"));
        setChecked(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool hitButton(const QPoint &) const override { return false; }
};

UserCard::InfoOpener &infoOpener()
{
    static UserCard::InfoOpener opener;
    return opener;
}
} // namespace

UserCard::UserCard(ZelUser user, bool selected, std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_user(std::move(user))
    , m_nickText(nickText(m_user))
    , m_avatar(new ZelAvatar(m_user.saId, kAvatarSize))
    , m_nick(zelMakeLabel(m_nickText))
    , m_info(new QAction(this))
{
    // The row is what the context menu lifts out of the list.
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // The avatar's height even while its picture has no address: ticking the
    // box never changes the row's height, so the rows below stay in place.
    body->setMinimumHeight(kAvatarSize + 16);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_nick);
    const QString email = m_user.getEmail();
    if (!email.isEmpty()) {
        m_email = zelMakeLabel(email);
        column->addWidget(m_email);
    }
    row->addLayout(column, 1);
    m_row = row;
    setSelected(selected);
    m_nick->setMinimumWidth(0);
    m_nick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_nick->installEventFilter(this);
    if (m_email) {
        m_email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_email->installEventFilter(this);
    }
    // A secondary click, the menu key or a long press lifts the row with its
    // one entry below it.
    m_menu = new ContextMenu({}, body, menuTag());
    m_menu->setObjectName(QStringLiteral("userCardMenu-%1").arg(m_user.id));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_menu);
    setTapAction(std::move(onTap));
    setAccessibleName(m_nickText);
    connect(m_info, &QAction::triggered, this, [this] { openUserInfo(m_user.id, m_user); });
    retranslate();
}

void UserCard::setSelected(bool selected)
{
    // The box keeps its place once made: the nick and e-mail do not move when
    // the row is picked and unpicked.
    if (selected && !m_check) {
        m_check = new SelectedBox;
        m_row->addWidget(m_check, 0, Qt::AlignVCenter);
    }
    if (m_check)
        m_check->setVisible(selected);
}

bool UserCard::isSelected() const
{
    return m_check && !m_check->isHidden();
}

void UserCard::setInfoOpener(InfoOpener opener)
{
    infoOpener() = std::move(opener);
}

void UserCard::openUserInfo(qint64 userId, const ZelUser &user)
{
    if (infoOpener()) {
        infoOpener()(userId, user);
        return;
    }
    const NavUserInfoQ query(std::nullopt, userId);
    Routes::user.push(&query, NavUserInfoE{user});
}

QString UserCard::nickText(const ZelUser &user)
{
    return truncate(user.nick, kNickLength);
}

void UserCard::applyTheme()
{
    zelStyleLabel(m_nick, zelText().bodyLarge.withWeight(500), zel().textPrimary);
    if (m_email)
        zelStyleLabel(m_email, zelText().bodySmall, zel().textSecondary);
    elide();
}

void UserCard::retranslate()
{
    m_info->setText(ZelL10nContext::l10n(this).homeMenuInfo());
    Menu info;
    info.title = m_info->text();
    info.svgIcon = zelIconPath("interface__information_circle.svg");
    QPointer<QAction> action(m_info);
    info.action = [action] {
        if (action)
            action->trigger();
    };
    m_menu->setEntries({info});
}

bool UserCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_nick || watched == m_email))
        elide();
    return ZelWidget::eventFilter(watched, event);
}

void UserCard::elide()
{
    // One line each, cut with an ellipsis to the room the row leaves; each
    // reads in its own script from the avatar's edge.
    const int room = std::max(0, m_nick->width());
    m_nick->setText(m_nick->fontMetrics().elidedText(m_nickText, Qt::ElideRight, room));
    zelFollowText(m_nick);
    if (m_email) {
        m_email->setText(m_email->fontMetrics().elidedText(m_user.getEmail(), Qt::ElideRight,
                                                           std::max(0, m_email->width())));
        zelFollowText(m_email);
    }
}

void UserCard::paintEvent(QPaintEvent *)
{
    if (!isPressed())
        return;
    QPainter p(this);
    p.fillRect(rect(), zel().pressedOverlay.q());
}

} // namespace zel
