#pragma once

#include "utils/clock.h"
#include "widgets/floating_draggable_widget.h"

#include <QPointer>
#include <QWidget>

namespace zel {

class CallKit;
class CallKitSeam;
class MeetingMiniBox;

// The floating mini window of a running call, stacked above every page.
// While a call is connected and the meeting screen is closed it shows the
// call's mini view on a draggable card in the enclosing stack (its parent);
// a tap on the card brings the meeting screen back. Only the card takes
// pointer input: the page keeps every click beside it.
class MeetingMiniWidget : public QWidget
{
    Q_OBJECT
public:
    // Follows the installed call engine; without one it never shows.
    explicit MeetingMiniWidget(QWidget *parent = nullptr);
    MeetingMiniWidget(CallKit &kit, Clock &clock, QWidget *parent = nullptr);
    ~MeetingMiniWidget() override;

    // The card's settings; `onTap` is its tap action.
    static FloatingDraggableWidget::Config cardConfig(std::function<void()> onTap);

    // The card while it is shown (a child of the enclosing stack), else null.
    FloatingDraggableWidget *card() const { return m_card; }
    MeetingMiniBox *box() const;
    // Reports "mini_expand" and pushes the meeting screen of the running call.
    void expand();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MeetingMiniWidget(CallKitSeam &seam, CallKit *kit, Clock &clock, QWidget *parent);
    void rebuild();
    void showCard();
    void dropCard();

    CallKitSeam &m_seam;
    QPointer<CallKit> m_kit;
    Clock &m_clock;
    QPointer<FloatingDraggableWidget> m_card;
    QPointer<MeetingMiniBox> m_box;
};

} // namespace zel
