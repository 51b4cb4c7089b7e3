#pragma once

// Stand-ins for the meeting views that come with the audio-only mode and the
// heat notice: each keeps its final name and arguments and shows only what
// the room layout needs to be usable.

#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/transcript/transcript_sheet.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace zel {

// The heat notice over the stage (the desktop never runs hot enough).
class ThermalCallNotice : public QWidget
{
    Q_OBJECT
public:
    explicit ThermalCallNotice(QWidget *parent = nullptr);
};

// The process-wide audio-only mode. Nothing on this client switches it on;
// the meeting screen follows it and resets it when it closes.
class CallOnTheGo : public QObject
{
    Q_OBJECT
public:
    static CallOnTheGo &instance();
    bool active() const { return m_active; }
    // Leaves the mode, reporting the control "on_the_go" off when it was on.
    void exit();
    // Switches the mode off without analytics.
    void reset();

Q_SIGNALS:
    void changed();

private:
    void set(bool active);
    bool m_active = false;
};

// The stage of the audio-only mode (an empty dark stage for now).
class OnTheGoStage : public QWidget
{
    Q_OBJECT
public:
    explicit OnTheGoStage(QWidget *parent = nullptr);
};

} // namespace zel
