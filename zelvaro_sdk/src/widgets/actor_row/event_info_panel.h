#pragma once

#include "zel_widget.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class Clock;
class EventStatusPills;
class ZelActor;

// The info panel under the event screen's top bar: the title (tapping it runs
// the title action), the muted marker, the date line with the read-only
// marker, and the status pills. A pure view of the actor: the screen builds
// it again when the actor changes.
class EventInfoPanel : public ZelWidget
{
    Q_OBJECT
public:
    EventInfoPanel(std::shared_ptr<ZelActor> actor, qint64 userId,
                   std::function<void()> titleAction, QWidget *parent = nullptr);

    // The event's period: the start day ("MMMEd", with the year when not this
    // year), " · ", the start time ("Hm"), then " – " and the end time on the
    // same day, or the end day ("MMMd") and time on another day; only the
    // start when the end is not after it. Without dates the creation time as
    // ZelActor::dateString gives it; empty when there is none.
    static QString dateLine(const ZelActor &actor, const Clock &clock);
    static QString dateLine(const ZelActor &actor);

    QLabel *titleLabel() const { return m_title; }
    // None when the meta line is not shown.
    QWidget *metaLine() const { return m_meta; }
    QLabel *dateLabel() const { return m_date; }
    QWidget *mutedIcon() const { return m_muted; }
    EventStatusPills *pills() const { return m_pills; }

protected:
    void applyTheme() override;

private:
    QLabel *m_title;
    QWidget *m_muted = nullptr;
    QWidget *m_meta = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_readOnly = nullptr;
    EventStatusPills *m_pills;
};

} // namespace zel
