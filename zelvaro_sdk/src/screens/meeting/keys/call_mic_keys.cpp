/*
 * Lets the keyboard control the call's microphone: a shortcut toggles it and Space drives
 * push-to-talk. An application-wide event filter picks out keys arriving at this widget's window
 * and passes them to onKey(), which ignores them while text is being edited or something covers
 * the call. The Space state machine turns presses, releases and cancellations into actions, and
 * apply() carries these out on the call kit and then brings the pill into line with the state.
 * Route and window changes feed the same path through cancel().
 */
#include "screens/meeting/keys/call_mic_keys.h"

#include "core/callkit/engine/call_kit.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/keys/push_to_talk_pill.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "utils/detached.h"
#include "widgets/zel_modal_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace zel {

CallMicKeys::CallMicKeys(QWidget *child, CallKit &kit, Clock &clock, ZelRouter *router,
                         QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_kit(kit)
    , m_clock(clock)
    , m_router(router ? *router : ZelRouter::instance())
    , m_pill(new PushToTalkPill(this))
{
    setObjectName(QStringLiteral("CallMicKeys"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child)
        box->addWidget(child);
    // The pill is a child outside the box layout, floating over the content, so placePill() has to
    // position it by hand.
    m_pill->hide();
    qApp->installEventFilter(this);
    // A page pushed over the call's ends a push-to-talk in progress.
    connect(&m_router, &ZelRouter::changed, this, [this] {
        if (!routeIsCurrent())
            cancel();
    });
    // So does another window (or none) taking the keyboard.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        const QWindow *own = window()->windowHandle();
        if (!own || focus != own)
            cancel();
    });
}

CallMicKeys::CallMicKeys(QWidget *child, QWidget *parent)
    : CallMicKeys(child, CallKit::instance(), Clock::system(), nullptr, parent)
{}

CallMicKeys::~CallMicKeys()
{
    // The filter and connections go first, so that nothing calls back into the object while it is
    // being torn down.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&m_router, nullptr, this, nullptr);
    // A push-to-talk in progress ends with the view.
    const MicKeyAction action = m_space.cancel();
    // The microphone is switched off directly and not through apply(), which would also update the
    // pill.
    if (action == MicKeyAction::pushToTalkEnd) {
        trackMeetingControl(QStringLiteral("mic_key_hold"), false);
        detached(m_kit.setMicrophoneEnabledFixIOS(false, MicrophoneRequestOrigin::keyboard),
                 QStringLiteral("CallMicKeys"));
    }
}

PushToTalkPill *CallMicKeys::pill() const
{
    // Tests the pill's own hidden flag, so a pill that is due to show counts even while its parent
    // is not on screen.
    return m_pill->isHidden() ? nullptr : m_pill;
}

// Each check can rule the call out: open sheets, another modal widget, a popup, then the call's
// own bottom sheets. Those are found by class name as a string, so renaming that class would break
// the match without a compile error.
bool CallMicKeys::routeIsCurrent() const
{
    const QWidget *top = window();
    // Something modal over the window: a sheet, a dialog, a popup menu.
    for (const ZelModalSheet *sheet : ZelModalSheet::openSheets(top))
        if (!sheet->isClosed())
            return false;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != top)
        return false;
    if (QApplication::activePopupWidget())
        return false;
    // The call's own bottom sheets (transcript, chat) are pages over it too.
    for (const QWidget *w : top->findChildren<QWidget *>())
        if (w->inherits("zel::CallResizableSheet") && w->isVisible())
            return false;
    const QStackedWidget *host = m_router.host();
    // Outside a router's host there are no pages to compare, so the view counts as current.
    if (!host || !host->isAncestorOf(this))
        return true;
    const QWidget *page = m_router.currentPage();
    return page && (page == this || page->isAncestorOf(this));
}

// Walks up from the focused widget, since focus may sit on a child of the editor. The first text
// widget met decides, and a read-only one leaves the keys active.
bool CallMicKeys::textFieldFocused() const
{
    for (const QWidget *w = window()->focusWidget(); w; w = w->parentWidget()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
    }
    return false;
}

bool CallMicKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A key reaches the filter first at its window, then at every widget it
    // passes on its way up: only the first delivery counts.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType() &&
        watched == window()->windowHandle())
        return onKey(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool CallMicKeys::onKey(QKeyEvent *event)
{
    if (textFieldFocused() || !routeIsCurrent()) {
        // Ends a hold that began before the focus moved or the call was covered; the key itself
        // goes on to its usual receiver.
        cancel();
        return false;
    }
    if (isMuteShortcut(*event)) {
        apply(MicKeyAction::toggle);
        return true;
    }
    if (event->key() != Qt::Key_Space)
        return false;
    // Auto-repeat events are swallowed but not fed to the state machine, so a held Space counts as
    // one press and one release.
    if (!event->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
            apply(m_space.down(m_clock.monotonicMs(), microphoneOn()));
        else
            apply(m_space.up(m_clock.monotonicMs()));
    }
    // Consumed even when no action follows, so that Space does not also press a focused button.
    return true;
}

// With no room or no local participant the microphone counts as off, so a toggle then asks for on.
bool CallMicKeys::microphoneOn() const
{
    Room *room = m_kit.room();
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    return local && local->isMicrophoneEnabled();
}

void CallMicKeys::cancel()
{
    apply(m_space.cancel());
}

void CallMicKeys::apply(MicKeyAction action)
{
    std::optional<bool> next;
    switch (action) {
    case MicKeyAction::none:
        break;
    case MicKeyAction::toggle:
        next = !microphoneOn();
        trackMeetingControl(QStringLiteral("mic_key"), *next);
        break;
    case MicKeyAction::pushToTalkStart:
        next = true;
        trackMeetingControl(QStringLiteral("mic_key_hold"), true);
        break;
    case MicKeyAction::pushToTalkEnd:
        next = false;
        trackMeetingControl(QStringLiteral("mic_key_hold"), false);
        break;
    }
    // With no action there is no microphone request, but the pill below is still checked, since
    // the state may have changed without one.
    if (next)
        detached(m_kit.setMicrophoneEnabledFixIOS(*next, MicrophoneRequestOrigin::keyboard),
                 QStringLiteral("CallMicKeys"));
    const bool shows = m_space.showsPill();
    // Acts only on a change of visibility, so repeated calls do not place the pill again.
    if (shows != !m_pill->isHidden()) {
        m_pill->setVisible(shows);
        if (shows)
            placePill();
    }
}

void CallMicKeys::placePill()
{
    // The band is the width between the side margins, not below 0. In a 300 px band a 200 px pill
    // starts 50 px in, and a 360 px one is narrowed to 300.
    const int band = std::max(0, width() - 2 * kPillSide);
    m_pill->setMaxWidth(band);
    const QSize size = m_pill->sizeHint();
    const int w = std::min(size.width(), band);
    m_pill->setGeometry(kPillSide + (band - w) / 2, kPillTop, w, size.height());
    m_pill->raise();
}

void CallMicKeys::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden pill is skipped because apply() places it when it is next shown.
    if (!m_pill->isHidden())
        placePill();
}

} // namespace zel
