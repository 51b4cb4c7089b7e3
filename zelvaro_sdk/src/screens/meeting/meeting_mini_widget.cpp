#include "screens/meeting/meeting_mini_widget.h"

#include "app_localizations.h"
#include "core/callkit/call_kit_seam.h"
#include "core/callkit/engine/call_kit.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/mini/meeting_mini_box.h"
#include "screens/meeting/mini/meeting_mini_card.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "theme/zel_theme.h"
#include "utils/detached.h"
#include "zel_localization_scope.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zel {

namespace {

// The card's content as one button for assistive technology, labelled
// "Return to call"; activating it (Space, Return) runs the expand action.
class MiniReturnButton : public ZelWidget
{
public:
    MiniReturnButton(QWidget *content, std::function<void()> action)
    {
        setObjectName(QStringLiteral("miniReturnToCall"));
        setFocusPolicy(Qt::TabFocus);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(content);
        setTapAction(std::move(action));
        retranslate();
    }

protected:
    void retranslate() override
    {
        setAccessibleName(ZelL10nContext::l10n(this).callReturnToCall());
    }
};

// The card's pointer layer takes every press so that the content never
// swallows a drag; a press that lands on one of the card's buttons goes to
// that button instead, so the buttons work while the rest drags and taps.
class MiniButtonsPassThrough : public QObject
{
public:
    MiniButtonsPassThrough(QWidget *layer, MeetingMiniCard *card)
        : QObject(layer)
        , m_card(card)
    {
        layer->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *e = static_cast<QMouseEvent *>(event);
            m_target = buttonAt(e->globalPosition());
            if (!m_target)
                return false;
            forward(e, QEvent::MouseButtonPress);
            return true;
        }
        case QEvent::MouseMove:
            if (!m_target)
                return false;
            forward(static_cast<QMouseEvent *>(event), QEvent::MouseMove);
            return true;
        case QEvent::MouseButtonRelease: {
            if (!m_target)
                return false;
            forward(static_cast<QMouseEvent *>(event), QEvent::MouseButtonRelease);
            m_target = nullptr;
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget *buttonAt(QPointF global) const
    {
        if (!m_card)
            return nullptr;
        for (QWidget *button : {static_cast<QWidget *>(m_card->microphoneButton()),
                                static_cast<QWidget *>(m_card->cameraButton())}) {
            if (button->isVisible() &&
                button->rect().contains(button->mapFromGlobal(global).toPoint()))
                return button;
        }
        return nullptr;
    }

    void forward(QMouseEvent *e, QEvent::Type type)
    {
        QMouseEvent copy(type, m_target->mapFromGlobal(e->globalPosition()), e->scenePosition(),
                         e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(m_target, &copy);
    }

    QPointer<MeetingMiniCard> m_card;
    QPointer<QWidget> m_target;
};

// The card's pointer layer: the one child that is neither the content nor
// transparent to the mouse.
QWidget *pointerLayer(FloatingDraggableWidget *card, QWidget *content)
{
    QWidget *found = nullptr;
    for (QWidget *child : card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != content && !child->testAttribute(Qt::WA_TransparentForMouseEvents))
            found = child;
    }
    return found;
}

} // namespace

MeetingMiniWidget::MeetingMiniWidget(QWidget *parent)
    : MeetingMiniWidget(CallKitSeam::instance(), qobject_cast<CallKit *>(&CallKitSeam::instance()),
                        Clock::system(), parent)
{}

MeetingMiniWidget::MeetingMiniWidget(CallKit &kit, Clock &clock, QWidget *parent)
    : MeetingMiniWidget(kit, &kit, clock, parent)
{}

MeetingMiniWidget::MeetingMiniWidget(CallKitSeam &seam, CallKit *kit, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_seam(seam)
    , m_kit(kit)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("MeetingMiniWidget"));
    // The widget itself draws nothing and takes no input; the card does.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    connect(&m_seam, &CallKitSeam::changed, this, &MeetingMiniWidget::rebuild);
    rebuild();
}

MeetingMiniWidget::~MeetingMiniWidget()
{
    delete m_card.data();
}

MeetingMiniBox *MeetingMiniWidget::box() const
{
    return m_box;
}

FloatingDraggableWidget::Config MeetingMiniWidget::cardConfig(std::function<void()> onTap)
{
    FloatingDraggableWidget::Config config;
    config.width = 200;
    config.height = 160;
    config.initialBottomOffset = 80;
    config.autoAlign = AutoAlignType::both;
    config.peekWidth = 20;
    config.cornerRadius = 16;
    config.margin = 12;
    config.tapTimeLimitMs = 200;
    config.onTap = std::move(onTap);
    return config;
}

bool MeetingMiniWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void MeetingMiniWidget::rebuild()
{
    // Only while a call is connected and the meeting screen does not show it.
    const bool shown = m_seam.IsActiveCall() && !m_seam.IsFullScreen();
    if (parentWidget())
        setVisible(shown);
    if (shown && m_kit && parentWidget())
        showCard();
    else
        dropCard();
    if (m_box)
        m_box->refresh();
}

void MeetingMiniWidget::showCard()
{
    if (m_card)
        return;
    QPointer<MeetingMiniWidget> self = this;
    QPointer<CallKit> engine = m_kit;
    auto *box = new MeetingMiniBox(
        *m_kit,
        [engine](bool on) {
            if (engine)
                detached(engine->setMicrophoneEnabledFixIOS(on), QStringLiteral("mini_microphone"));
        },
        [engine](bool on) {
            if (engine)
                detached(engine->setCameraEnabled(on), QStringLiteral("mini_camera"));
        },
        m_clock);
    // The mini view sits on the dark stage whatever the application's theme.
    new ZelThemeScope(box, ZelTheme::dark());
    const auto expandAction = [self] {
        if (self)
            self->expand();
    };
    auto *content = new MiniReturnButton(box, expandAction);
    // The card lies in the enclosing stack, above the page, like this widget.
    m_card = new FloatingDraggableWidget(content, cardConfig(expandAction), parentWidget());
    m_card->setObjectName(QStringLiteral("meetingMiniCard"));
    Clock *clock = &m_clock;
    m_card->setClock([clock] { return clock->monotonicMs(); });
    m_box = box;
    if (QWidget *layer = pointerLayer(m_card, content))
        new MiniButtonsPassThrough(layer, box->card());
    m_card->show();
    m_card->raise();
}

void MeetingMiniWidget::dropCard()
{
    // The card may be running its own tap (the expand that hides it): it
    // goes once that returns.
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = nullptr;
    m_box = nullptr;
}

void MeetingMiniWidget::expand()
{
    if (!m_kit)
        return;
    trackMeetingControl(QStringLiteral("mini_expand"));
    const CallOptions options = m_kit->options();
    const NavMeetingQ query(options.title);
    ZelRouter::instance().push(ZelRouter::locationOf(QStringLiteral("/meeting"), &query),
                               std::any(options));
}

} // namespace zel
