/*
 * Shows one participant's picture by choosing a publication and building either a renderer inside
 * a zoom viewer or an avatar widget. Construction, a new participant and a change of thermal level
 * all go through refresh() to showPublication(), which compares the choice with what was last
 * built and rebuilds only on a difference. Remote frames that arrive later go straight to the
 * existing renderer through the room's signal, without a rebuild.
 */
#include "screens/meeting/video/video_track_widget.h"

#include "core/app_binding.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/participant.h"
#include "engine/engine.h"
#include "screens/meeting/video/call_avatars.h"
#include "screens/meeting/video/interactive_viewer_tap.h"
#include "widgets/video/video_renderer_view.h"

namespace zel {

namespace {

// The local capture behind one of the user's own publications, when the room
// has one and the engine hands out its frames.
std::shared_ptr<LocalVideoTrack> localTrackOf(Room *room, TrackSource source)
{
    // A null room, or one of another type, fails the cast and counts as having no local capture.
    auto *dev = qobject_cast<DevRoom *>(room);
    if (!dev)
        return nullptr;
    return source == TrackSource::ScreenShare ? dev->screenTrack() : dev->cameraTrack();
}

// The decoded frames of a remote track, when the room's media carries them.
qint64 remoteTextureOf(Room *room, const QString &sid)
{
    // 0 stands for no texture yet.
    auto *dev = qobject_cast<DevRoom *>(room);
    return dev && dev->roomMedia() ? dev->roomMedia()->remoteTexture(sid) : 0;
}

engine::TextureRegistrar *textures()
{
    // Null without an engine; showPublication() then does not treat an own publication as locally
    // shown.
    engine::Engine *engine = AppBinding::engine();
    return engine ? engine->textureRegistrar() : nullptr;
}

} // namespace

VideoTrackWidget::VideoTrackWidget(Room *room, Participant *participant, bool screenShare,
                                   bool spotlight, Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_room(room)
    , m_participant(participant)
    , m_screenShare(screenShare)
    , m_spotlight(spotlight)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("VideoTrackWidget"));
    connect(&ThermalCallPolicy::level(), &ThermalLevelHolder::changed, this,
            &VideoTrackWidget::refresh);
    if (auto *dev = qobject_cast<DevRoom *>(room))
        connect(dev, &DevRoom::remoteVideoChanged, this,
                [this](const QString &, const QString &sid, qint64 texture) {
                    // The signal reports a sid, so textures of other tracks are filtered out here.
                    // A tile drawing the local capture ignores it too, or the remote texture would
                    // replace the direct picture.
                    if (m_renderer && sid == m_sid && !m_localShown)
                        m_renderer->setRemoteTexture(texture, textures());
                });
    refresh();
}

TrackPublicationPtr VideoTrackWidget::trackOf(const Participant *participant, bool screenShare,
                                              std::optional<ThermalCallLevel> level)
{
    if (!participant)
        return nullptr;
    // Shared screens and the user's own camera stay visible at the minimal level. Without a level
    // the comparison is false and nothing is held back.
    if (!screenShare && !participant->isLocal() && level == ThermalCallLevel::minimal)
        return nullptr;
    const TrackSource wanted = screenShare ? TrackSource::ScreenShare : TrackSource::Camera;
    for (const TrackPublicationPtr &publication : participant->videoTrackPublications()) {
        if (publication->source() != wanted)
            continue;
        // The first publication of the wanted source decides; a later one of the same source is
        // not tried.
        if (!publication->track() || publication->isMuted())
            return nullptr;
        return publication;
    }
    return nullptr;
}

void VideoTrackWidget::setParticipant(Participant *participant)
{
    m_participant = participant;
    refresh();
}

void VideoTrackWidget::refresh()
{
    showPublication(trackOf(m_participant, m_screenShare, ThermalCallPolicy::level().value()));
}

void VideoTrackWidget::showPublication(TrackPublicationPtr publication)
{
    // No publication gives an empty sid, so a mute or unmute shows up below as a changed sid.
    const QString sid = publication ? publication->sid() : QString();
    // The own capture may start after the publication: the tile switches to it then.
    const bool localNow = publication && publication->isLocal() &&
                          localTrackOf(m_room, publication->source()) && textures();
    // m_built lets the very first call through, when both sids may be empty and nothing has been
    // built yet.
    if (m_built && sid == m_sid && localNow == m_localShown) {
        // Same picture; the avatar follows a new name or address.
        if (!publication && m_participant) {
            // Must be composed exactly as the key stored after building the avatar below, or every
            // refresh would rebuild it.
            const QString key = m_participant->name() + QLatin1Char('\n') +
                                m_participant->identity() + QLatin1Char('\n') +
                                m_participant->attributes().value(QStringLiteral("userAvatar"));
            if (key == m_noVideoKey)
                return;
        } else {
            return;
        }
    }
    m_built = true;
    m_sid = sid;
    // The viewer became the renderer's parent in its constructor, so this deletes both, and the
    // renderer's raw pointer only needs clearing.
    delete m_viewer;
    m_viewer = nullptr;
    m_renderer = nullptr;
    delete m_noVideo;
    m_noVideo = nullptr;
    m_noVideoKey.clear();
    m_localShown = localNow;
    if (publication) {
        m_renderer = new VideoRendererView;
        m_renderer->setObjectName(QStringLiteral("VideoRendererView_") + sid);
        m_renderer->setFit(m_spotlight ? VideoFit::Contain : VideoFit::Cover);
        m_renderer->setMirror(VideoMirror::Auto);
        std::shared_ptr<LocalVideoTrack> local =
            publication->isLocal() ? localTrackOf(m_room, publication->source()) : nullptr;
        if (local && textures())
            m_renderer->setLocalTrack(sid, local, textures());
        else {
            m_renderer->setRemoteTrack(sid, m_participant ? m_participant->name() : QString());
            // If no texture exists yet, the renderer waits with its sid and name, and the
            // remoteVideoChanged handler supplies the texture later.
            if (const qint64 texture = remoteTextureOf(m_room, sid))
                m_renderer->setRemoteTexture(texture, textures());
        }
        m_viewer = new InteractiveViewerTap(m_renderer, m_clock, this);
        // No layout manages the children: the size is set here and again in resizeEvent(). The
        // explicit show() is needed because a child added to a visible parent stays hidden.
        m_viewer->setGeometry(rect());
        m_viewer->QWidget::show();
    } else {
        auto *none = new NoVideoTrackWidget(m_participant, this);
        m_noVideo = none;
        if (m_participant)
            m_noVideoKey = m_participant->name() + QLatin1Char('\n') + m_participant->identity() +
                           QLatin1Char('\n') +
                           m_participant->attributes().value(QStringLiteral("userAvatar"));
        none->setGeometry(rect());
        none->QWidget::show();
    }
}

void VideoTrackWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    if (m_viewer)
        m_viewer->setGeometry(rect());
    if (m_noVideo)
        m_noVideo->setGeometry(rect());
}

} // namespace zel
