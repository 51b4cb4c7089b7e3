/*
 * Rings a called user while the caller waits: start() places the call, shows a card with a pulsing
 * avatar and watches for the three things that end the ringing. These are the clock's timeout, a
 * reject event from the realtime stream and the peer's presence in the room. They meet in stop(),
 * which acts only while the widget is ringing. The card and avatar types just display; the state
 * of the call is kept in WaitCallUser.
 */
#include "screens/meeting/wait_call_user.h"

#include "api/rpc/rpc_meet.h"
#include "app_localizations.h"
#include "core/callkit/room/room.h"
#include "core/guard/guarded.h"
#include "models/event_msg.h"
#include "screens/meeting/stage/call_stage.h"
#include "utils/app_toast.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zel {

namespace {

// The avatar in a ring that grows and fades once every 3 s.
class RingingAvatar : public QWidget
{
public:
    explicit RingingAvatar(QWidget *avatar)
        : m_pulse(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("callRingingAvatar"));
        setFixedSize(56, 56);
        if (avatar) {
            avatar->setParent(this);
            // Caps the avatar at 44 and centres it in the 56 box: a 44 wide one starts at 6, a 40
            // wide one at 8. A null avatar leaves the rings alone.
            const QSize s = avatar->sizeHint().boundedTo(QSize(44, 44));
            avatar->setGeometry((56 - s.width()) / 2, (56 - s.height()) / 2, s.width(), s.height());
        }
        m_pulse->setStartValue(0.0);
        m_pulse->setEndValue(1.0);
        m_pulse->setDuration(3000);
        m_pulse->setEasingCurve(QEasingCurve::Linear);
        // Loops without end; the animation is a child of this widget and stops when it is
        // destroyed.
        m_pulse->setLoopCount(-1);
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_pulse->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // From the avatar's edge (22) out to the box's (28), fading as it grows.
        const double t = m_pulse->currentValue().toDouble();
        // Halfway through, the radius is 25 and the ring is half transparent. The ellipse is drawn
        // 1 smaller because the 2 wide pen reaches 1 beyond its path, so at the end the ring
        // touches the box's edge at 28 and is not cut off.
        const double radius = 22 + 6 * t;
        QColor ring = QColor(CallStage::accent().at(5));
        ring.setAlphaF(1.0 - t);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 2));
        p.drawEllipse(QPointF(28, 28), radius - 1, radius - 1);
        p.setPen(QPen(QColor(CallStage::accent().at(7)), 2));
        // The steady ring covers 22 to 24, right against the avatar's edge.
        p.drawEllipse(QPointF(28, 28), 23, 23);
    }

private:
    QVariantAnimation *m_pulse;
};

QString idText(const Json *value)
{
    // Ids may come as a string or an integer; both end as the same text, so "42" and 42 compare
    // equal. Any other type gives an empty text.
    if (!value)
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    return {};
}

// "key" -> "id" of a payload, as text; empty when either is missing.
QString nestedId(const Json &payload, const char *key)
{
    const Json *inner = jr::find(payload, key);
    if (!inner || !inner->is_object())
        return {};
    return idText(jr::find(*inner, "id"));
}

} // namespace

// The title label reads the title before m_titleText moves it away. Initializers run in the order
// the members are declared, so m_title must be declared before m_titleText.
OutgoingCallCard::OutgoingCallCard(QWidget *avatar, QString title, QWidget *parent)
    : ZelWidget(parent)
    , m_outgoing(zelMakeLabel(QString()))
    , m_calling(zelMakeLabel(QString()))
    , m_title(zelMakeLabel(title))
    , m_titleText(std::move(title))
{
    setObjectName(QStringLiteral("OutgoingCallCard"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new RingingAvatar(avatar));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(
        new ZelIcon(zelIconPath("custom_icons__phone_outgoing.svg"), 14, CallStage::muted()));
    line->addWidget(m_outgoing, 1);
    column->addLayout(line);
    column->addWidget(m_calling);
    m_title->setObjectName(QStringLiteral("outgoingCallTitle"));
    // A hidden label takes no room in the column, so a call without a title leaves no blank line.
    m_title->setVisible(!m_titleText.isEmpty());
    column->addWidget(m_title);
    row->addLayout(column, 1);
    // With an ignored width hint a long text cannot widen the card; the label takes whatever width
    // the row has left.
    for (QLabel *label : {m_outgoing, m_title})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *glass = new ZelGlass(content, 20, QMargins(12, 10, 16, 10), true, false);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(glass);
    // The two call labels were created empty and get their text here, once they exist. The title
    // is the caller's own text and is not translated.
    retranslate();
}

void OutgoingCallCard::applyTheme()
{
    zelStyleLabel(m_outgoing, zelText().labelSmall, CallStage::muted());
    zelStyleLabel(m_calling, zelText().titleMedium, CallStage::white());
    zelStyleLabel(m_title, zelText().bodySmall, CallStage::muted());
}

void OutgoingCallCard::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_outgoing->setText(t.callOutgoing());
    m_calling->setText(t.callCalling());
    // Announced as a live region by its name.
    setAccessibleName(t.callOutgoingCalling());
    setAccessibleDescription(QStringLiteral("live"));
}

WaitCallUser::WaitCallUser(CallOptions options, Room *room, Clock &clock, CallCreate callCreate,
                           QWidget *parent)
    : ZelWidget(parent)
    , m_options(std::move(options))
    , m_room(room)
    , m_clock(clock)
    , m_callCreate(std::move(callCreate))
{
    setObjectName(QStringLiteral("WaitCallUser"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(12, 4, 12, 12);
    if (!m_callCreate)
        m_callCreate = [](QString acc, QString actor, qint64 to) -> QCoro::Task<> {
            RpcMeet meet;
            // The RpcMeet object is a local of the coroutine, so it lives in the coroutine's frame
            // until the request is done; the strings are taken by value for the same reason.
            co_await meet.callCreate(std::move(acc), std::move(actor), to);
        };
    // Needs the layout and the call function set up above, as it may place the call and add the
    // card straight away.
    start();
    // Empty unless ringing (shown with its parent otherwise).
    if (!m_ringing)
        hide();
}

WaitCallUser::~WaitCallUser()
{
    m_realtime.cancel();
    // Releases the room listener without touching the card. It has to come before m_removed is
    // set, because stop() returns at once after that.
    stop(false);
    m_removed = true;
    // stop() leaves the timeout pending, so it may still be running here even when the ringing
    // ended early.
    if (m_timer)
        m_clock.cancelTimer(m_timer);
}

bool WaitCallUser::peerPresent() const
{
    if (!m_room || !m_options.peerUserId)
        return false;
    // The attribute holds the user id as text, so the number is converted before comparing.
    const QString peer = QString::number(*m_options.peerUserId);
    for (RemoteParticipant *remote : m_room->remoteParticipants())
        if (remote->attributes().value(QStringLiteral("userId")) == peer)
            return true;
    return false;
}

void WaitCallUser::start()
{
    // peerSaId decides whether to ring at all, while peerUserId is needed to place the call. With
    // only the first, the card rings but no request is sent.
    if (!m_options.peerSaId)
        return;
    // A wait made again after a reconnection finds the peer already in the
    // room: it neither calls again nor rings.
    if (peerPresent())
        return;
    // Set before the timer and the listeners exist, since stop() ignores calls while this is
    // false.
    m_ringing = true;
    if (m_options.peerUserId) {
        m_placed = true;
        // The closure captures copies of the function and the ids, not this widget, so closing the
        // screen does not pull them from under the request.
        guardedUnawaited(
            [create = m_callCreate, acc = m_options.workspaceId, actor = m_options.actorId,
             to = *m_options.peerUserId]() -> QCoro::Task<> { co_await create(acc, actor, to); },
            QStringLiteral("call_create"));
    }
    QPointer<WaitCallUser> self(this);
    m_timer = m_clock.startTimer(kRingMs, [self] {
        if (self) {
            // The timer has fired, so its id is cleared to keep the destructor from cancelling it.
            self->m_timer = 0;
            self->stop();
        }
    });
    m_realtime = eventsController().listen([self](const EventMsg &event) {
        if (self)
            self->onRealtime(event);
    });
    if (m_room) {
        m_roomEvents = m_room->createListener();
        // Connected is handled as well as ParticipantConnected, so a peer who is already in the
        // room when the connection completes also ends the ringing.
        connect(m_roomEvents.get(), &RoomEventsListener::event, this,
                [this](const RoomEvent &event) {
                    if (event.type == RoomEvent::Type::Connected ||
                        event.type == RoomEvent::Type::ParticipantConnected)
                        checkParticipant();
                });
    }
    // peerSaId was checked at the top, so reading it here is valid.
    m_card = new OutgoingCallCard(new ZelAvatar(*m_options.peerSaId, 44), m_options.title);
    layout()->addWidget(m_card);
}

void WaitCallUser::checkParticipant()
{
    // Looks through the whole room again instead of at the event's participant, so the arrival of
    // someone else leaves the ringing on.
    if (peerPresent())
        stop(true, true);
}

void WaitCallUser::onRealtime(const EventMsg &event)
{
    if (event.type != EventMsgType::sipReject || !m_options.peerUserId)
        return;
    // The event counts only if it names both sides of this call: the own actor id under "model"
    // and the called user under "user". A missing id reads as empty text and does not match the
    // peer's number.
    if (nestedId(event.payload, "model") != m_options.actorId ||
        nestedId(event.payload, "user") != QString::number(*m_options.peerUserId))
        return;
    stop(true, false, true);
    AppToast::toast(this, ZelL10nContext::l10n(this).callUserBusy());
}

void WaitCallUser::stop(bool updateState, bool userJoined, bool userReject)
{
    // Makes a repeated stop harmless: once the ringing has ended, a late timeout or a second
    // arrival does nothing.
    if (!m_ringing || m_removed)
        return;
    // The outgoing-call sounds (joined, rejected, ended, gone) have no bodies here.
    (void)userJoined;
    (void)userReject;
    if (m_roomEvents) {
        // Moving the listener out empties the member, and disconnecting before dispose() keeps
        // anything it still emits from reaching checkParticipant().
        auto listener = std::move(m_roomEvents);
        disconnect(listener.get(), nullptr, this, nullptr);
        (void)listener->dispose();
    }
    // The destructor's path ends here; the rest changes widgets that are about to be destroyed
    // anyway.
    if (!updateState)
        return;
    m_ringing = false;
    if (m_card) {
        m_card->hide();
        // The card disappears at once but is deleted from the event loop, so a stop during event
        // handling does not destroy it in the middle of a call. Clearing the pointer keeps later
        // code from using it.
        m_card->deleteLater();
        m_card = nullptr;
    }
    setVisible(false);
}

} // namespace zel
