#pragma once

#include "screens/meeting/keys/space_to_talk.h"
#include "utils/clock.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QWindow;

namespace zel {

class CallKit;
class PushToTalkPill;
class ZelRouter;

// The keyboard controls of the microphone around the call room's content:
// Ctrl+D toggles the microphone; the space bar toggles it on a tap and is
// push-to-talk when held while muted, with a pill over the content while it
// holds the microphone open. The keys work while this view lives, its page
// is the router's current one with no dialog over it, and no text field has
// the keyboard focus. A push-to-talk press ends when the view goes away, when
// its page stops being current and when the window loses the keyboard.
class CallMicKeys : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPillTop = 36;
    static constexpr int kPillSide = 20;

    explicit CallMicKeys(QWidget *child, CallKit &kit, Clock &clock = Clock::system(),
                         ZelRouter *router = nullptr, QWidget *parent = nullptr);
    // Over the process-wide engine and router.
    explicit CallMicKeys(QWidget *child, QWidget *parent = nullptr);
    ~CallMicKeys() override;

    QWidget *child() const { return m_child; }
    const SpaceToTalk &spaceToTalk() const { return m_space; }
    // The pill while it shows, else none.
    PushToTalkPill *pill() const;
    // The view's page is the current one and nothing modal lies over it (a
    // view outside the router's pages counts as current).
    bool routeIsCurrent() const;
    // An editable text field has the keyboard focus of the view's window.
    bool textFieldFocused() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool onKey(QKeyEvent *event);
    void apply(MicKeyAction action);
    void cancel();
    bool microphoneOn() const;
    void placePill();

    QWidget *m_child;
    CallKit &m_kit;
    Clock &m_clock;
    ZelRouter &m_router;
    SpaceToTalk m_space;
    PushToTalkPill *m_pill;
};

} // namespace zel
