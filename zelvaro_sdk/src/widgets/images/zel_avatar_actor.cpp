/*
 * Shows one of three child avatars for an actor, with an optional tag over its corner. The
 * constructor and the actor's listener both call rebuild, which lets choiceFor reduce the actor to
 * a Choice and swaps the child only when that differs. The tag is a sibling in the parent widget,
 * so the event handlers call placeBadge to keep its position, parent and visibility in step with
 * the avatar.
 */
#include "zel_avatar_actor.h"

#include "models/zel_actor.h"
#include "zel_avatar.h"
#include "zel_avatar_picture.h"
#include "zel_avatar_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

namespace {

// The "API" tag: small caption on the secondary container, bordered in the
// surface colour so it stands off the avatar.
class ApiBadge : public ZelWidget
{
public:
    explicit ApiBadge(QWidget *parent)
        : ZelWidget(parent)
        , m_label(zelMakeLabel(QStringLiteral("API"), this))
    {
        setObjectName(QStringLiteral("zelApiBadge"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 1, 6, 1); // 5 px side padding inside the 1 px border
        layout->addWidget(m_label);
        // Clicks on the tag reach the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void applyTheme() override
    {
        zelStyleLabel(m_label, zelText().labelSmall.withSize(9).withWeight(600),
                      zel().secondary.textStrong);
        adjustSize();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The one-pixel pen is centred on the outline, so the half-pixel inset below keeps the
        // border inside the widget.
        p.setPen(QPen(zel().surface.q(), 1));
        p.setBrush(zel().secondary.container.q());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    QLabel *m_label;
};

} // namespace

ZelAvatarActor::ZelAvatarActor(std::shared_ptr<ZelActor> actor, double size, bool badge,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_size(size)
    , m_badgeFlag(badge)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(qRound(size), qRound(size));
    if (m_actor) {
        // The guarded pointer turns a late notification into a no-op once this widget is gone.
        QPointer<ZelAvatarActor> self(this);
        m_listener = m_actor->addListener([self] {
            if (self)
                self->rebuild(false);
        });
    }
    // Forced, because without an actor the new choice is the default one and could compare equal,
    // leaving no avatar.
    rebuild(true);
}

ZelAvatarActor::~ZelAvatarActor()
{
    if (m_actor)
        m_actor->removeListener(m_listener);
    // The tag belongs to the parent widget, so it would outlive this avatar if it were not deleted
    // here.
    delete m_badge;
}

ZelAvatarActor::Choice ZelAvatarActor::choiceFor(const ZelActor &actor)
{
    Choice c;
    // The tag follows actor.user in every kind, even in a P2P chat, where the avatar's id comes
    // from p2pChatUser().
    c.apiUser = actor.user.isApi();
    // A picture wins over everything else, so a group chat shows initials only when it has none.
    if (!actor.picture.isEmpty()) {
        c.kind = Kind::picture;
        c.picture = actor.picture;
    } else if (actor.isGroupChat()) {
        c.kind = Kind::initials;
        c.title = actor.title();
    } else {
        c.kind = Kind::user;
        c.saId = actor.isP2pChat() ? actor.p2pChatUser().saId : actor.user.saId;
    }
    return c;
}

QSize ZelAvatarActor::sizeHint() const
{
    return QSize(qRound(m_size), qRound(m_size));
}

void ZelAvatarActor::rebuild(bool force)
{
    const Choice next = m_actor ? choiceFor(*m_actor) : Choice{};
    // Only a change of what is shown replaces the avatar: a rebuilt image
    // would blink on every unrelated change of the actor.
    if (!force && next == m_choice)
        return;
    m_choice = next;
    delete m_avatar;
    switch (m_choice.kind) {
    case Kind::picture:
        m_avatar = new ZelAvatarPicture(m_choice.picture, m_size);
        break;
    case Kind::initials:
        m_avatar = new ZelAvatarText(m_choice.title, m_size);
        break;
    case Kind::user:
        m_avatar = new ZelAvatar(m_choice.saId, m_size);
        break;
    }
    layout()->addWidget(m_avatar);
    const bool wantBadge = m_badgeFlag && m_choice.apiUser;
    if (!wantBadge) {
        delete m_badge;
    } else if (!m_badge && parentWidget()) {
        m_badge = new ApiBadge(parentWidget());
    }
    placeBadge();
}

void ZelAvatarActor::placeBadge()
{
    if (!m_badge)
        return;
    // After a move to another parent the tag must follow, since its coordinates are relative to
    // that parent; without a parent it is dropped.
    if (m_badge->parentWidget() != parentWidget()) {
        if (!parentWidget()) {
            delete m_badge;
            return;
        }
        m_badge->setParent(parentWidget());
    }
    // The size must be current first, because the right-to-left position depends on the tag's
    // width.
    m_badge->adjustSize();
    const QRect box = geometry();
    // The tag sticks out 2 px at the leading side. For an avatar at left 10, 40 wide, x is 8;
    // right to left, with a tag 30 wide, it is 49 + 1 + 2 - 30 = 22, so the tag ends 2 px past the
    // right edge.
    const int x = layoutDirection() == Qt::RightToLeft ? box.right() + 1 + 2 - m_badge->width()
                                                       : box.left() - 2;
    m_badge->move(x, box.top() - 5);
    m_badge->setVisible(isVisible());
    m_badge->raise();
}

bool ZelAvatarActor::event(QEvent *event)
{
    // An avatar built without a parent has nowhere to put its tag, so the tag is made here once a
    // parent arrives.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutDirectionChange) {
        if (m_badgeFlag && m_choice.apiUser && !m_badge && parentWidget())
            m_badge = new ApiBadge(parentWidget());
        placeBadge();
    }
    return ZelWidget::event(event);
}

void ZelAvatarActor::moveEvent(QMoveEvent *event)
{
    ZelWidget::moveEvent(event);
    placeBadge();
}

void ZelAvatarActor::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeBadge();
}

void ZelAvatarActor::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    placeBadge();
}

void ZelAvatarActor::hideEvent(QHideEvent *event)
{
    ZelWidget::hideEvent(event);
    // Qt hides children along with a widget but not siblings, so the tag has to be hidden
    // explicitly.
    if (m_badge)
        m_badge->hide();
}

} // namespace zel
