#pragma once

#include <QWidget>

namespace zel {

// The floating mini window of a running call, stacked above every page. It
// shows nothing while no call is active; the call's mini view joins it with
// the meeting screens.
class MeetingMiniWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MeetingMiniWidget(QWidget *parent = nullptr);

private:
    void rebuild();
};

} // namespace zel
