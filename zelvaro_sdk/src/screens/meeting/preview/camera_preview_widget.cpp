#include "screens/meeting/preview/camera_preview_widget.h"

#include "core/callkit/media/video_renderer_view.h"
#include "core/callkit/room/local_media.h"
#include "providers/zel.h"
#include "screens/meeting/video/call_tile.h"
#include "widgets/images/zel_avatar.h"

namespace zel {

namespace {
const QString kPreviewSid = QStringLiteral("preview-camera");

qint64 signedInSaId()
{
    const std::optional<ZelUser> &user = zelNotifier().state().user;
    return user ? user->saId : 0;
}
} // namespace

CameraPreviewWidget::CameraPreviewWidget(std::shared_ptr<LocalVideoTrack> track,
                                         engine::TextureRegistrar *textures, QWidget *parent)
    : ZelWidget(parent)
    , m_track(std::move(track))
{
    setObjectName(QStringLiteral("CameraPreviewWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!m_track) {
        // The avatar appears or changes with the session; it is centred again after it did.
        connect(
            &zelNotifier(), &Zel::changed, this, [this] { place(); }, Qt::QueuedConnection);
        place();
        return;
    }
    m_renderer = new VideoRendererView;
    m_renderer->setObjectName(QStringLiteral("previewCameraRenderer"));
    m_renderer->setFit(VideoFit::Cover);
    m_renderer->setMirror(VideoMirror::Auto);
    if (textures)
        m_renderer->setLocalTrack(kPreviewSid, m_track, textures);
    CallTile::Parts parts;
    parts.video = m_renderer;
    parts.hasVideo = true;
    m_tile = new CallTile(parts, this);
    m_tile->setObjectName(QStringLiteral("previewCameraTile"));
    place();
}

QRect CameraPreviewWidget::squareIn(const QSize &space)
{
    // The inset is the margin of 20 on both sides of the shorter side.
    const int s = qMax(0, qMin(space.width(), space.height()) - kSquareInset);
    return QRect((space.width() - s) / 2, (space.height() - s) / 2, s, s);
}

int CameraPreviewWidget::avatarSideIn(const QSize &space)
{
    const int room = qMin(space.width(), space.height()) - 2 * kAvatarMargin;
    return qBound(0, room, kAvatarSize);
}

void CameraPreviewWidget::place()
{
    if (m_tile) {
        m_tile->setGeometry(squareIn(size()));
        return;
    }
    // The avatar has a fixed side: a space of another size gets a new one.
    const int side = avatarSideIn(size());
    if (!m_avatar || side != m_avatarSide) {
        delete m_avatar;
        m_avatarSide = side;
        m_avatar = new ZelAvatar(signedInSaId(), side, this);
        m_avatar->setObjectName(QStringLiteral("previewOwnAvatar"));
        m_avatar->show();
    }
    const QSize shown = m_avatar->sizeHint();
    m_avatar->setGeometry((width() - shown.width()) / 2, (height() - shown.height()) / 2,
                          shown.width(), shown.height());
}

void CameraPreviewWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    place();
}

} // namespace zel
