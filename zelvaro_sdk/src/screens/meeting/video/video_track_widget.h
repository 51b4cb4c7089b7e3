#pragma once

#include "core/analytics/call/thermal_call_policy.h"
#include "core/callkit/room/track_publication.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointer>

#include <optional>

namespace zel {

class InteractiveViewerTap;
class Participant;
class Room;
class VideoRendererView;

// The picture of a tile: the renderer of the participant's camera (or shared
// screen) inside the zoom viewer, fitted whole in spotlight and covering the
// tile otherwise, or the avatar when there is no video to show. Follows the
// thermal level: a hot device holds remote cameras back.
class VideoTrackWidget : public ZelWidget
{
    Q_OBJECT
public:
    VideoTrackWidget(Room *room, Participant *participant, bool screenShare, bool spotlight,
                     Clock &clock = Clock::system(), QWidget *parent = nullptr);

    // The publication a tile shows: the first screen-share (or camera)
    // publication, unless it is unsubscribed or muted, or a remote camera
    // while the given level is minimal.
    static TrackPublicationPtr trackOf(const Participant *participant, bool screenShare,
                                       std::optional<ThermalCallLevel> level = std::nullopt);

    // Reads the participant again (the tile's rebuild).
    void refresh();
    void setParticipant(Participant *participant);

    bool hasVideo() const { return m_renderer != nullptr; }
    QString publicationSid() const { return m_sid; }
    VideoRendererView *renderer() const { return m_renderer; }
    InteractiveViewerTap *viewer() const { return m_viewer; }
    QWidget *avatar() const { return m_noVideo; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPublication(TrackPublicationPtr publication);

    QPointer<Room> m_room;
    QPointer<Participant> m_participant;
    bool m_screenShare;
    bool m_spotlight;
    Clock &m_clock;
    QString m_sid;
    bool m_built = false;
    bool m_localShown = false;
    VideoRendererView *m_renderer = nullptr;
    InteractiveViewerTap *m_viewer = nullptr;
    QWidget *m_noVideo = nullptr;
    QString m_noVideoKey;
};

} // namespace zel
