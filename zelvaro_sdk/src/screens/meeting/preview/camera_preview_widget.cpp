/*
 * Draws the camera area of a preview in one of two forms, chosen in the constructor by whether a
 * track was given and kept for the widget's life. With a track it builds a renderer inside a call
 * tile; without one it shows the signed-in user's avatar and, when asked, a line of text under it.
 * place() does the geometry for both forms and runs after a resize, a new notice or, in the avatar
 * form, a session change. A different track needs a new widget, since m_track is not assigned
 * again here.
 */
#include "screens/meeting/preview/camera_preview_widget.h"

#include "core/callkit/room/local_media.h"
#include "providers/zel.h"
#include "screens/meeting/video/call_tile.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/video/video_renderer_view.h"

#include <QLabel>

namespace zel {

namespace {
const QString kPreviewSid = QStringLiteral("preview-camera");
constexpr int kNoticeGap = 12;

// Gives 0 while nobody is signed in, so the avatar is still built and takes up its place.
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
    // Half of what is left over goes to each side: a space of 300 x 200 gives s = 200 - 40 = 160
    // at x = 70, y = 20. A shorter side of 40 or less gives an empty square.
    return QRect((space.width() - s) / 2, (space.height() - s) / 2, s, s);
}

int CameraPreviewWidget::avatarSideIn(const QSize &space)
{
    // A space of 100 x 400 leaves 100 - 32 = 68, so the avatar is 68; 600 x 400 leaves 368 and is
    // capped at 150. A negative room becomes 0.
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
    // The avatar and the line under it are centred together.
    const int lineWidth = qMax(0, width() - 2 * kAvatarMargin);
    // isHidden() tells whether the label itself was hidden, not whether the window is on screen,
    // so the line is measured correctly before the first show too.
    const int lineHeight =
        m_notice && !m_notice->isHidden() ? m_notice->heightForWidth(lineWidth) : 0;
    const int block = shown.height() + (lineHeight > 0 ? kNoticeGap + lineHeight : 0);
    // With a height of 300, an avatar of 150 and a line of 20, the block is 150 + 12 + 20 = 182,
    // so the avatar starts at 59 and the line at 221.
    const int top = (height() - block) / 2;
    m_avatar->setGeometry((width() - shown.width()) / 2, top, shown.width(), shown.height());
    if (lineHeight > 0)
        m_notice->setGeometry(kAvatarMargin, top + shown.height() + kNoticeGap, lineWidth,
                              lineHeight);
}

void CameraPreviewWidget::setNotice(const QString &text)
{
    // A running camera shows itself, not why it would not open.
    const QString shown = m_track ? QString() : text;
    if (shown == m_noticeText)
        return;
    m_noticeText = shown;
    // The label is made with the first text that isn't empty, then kept and hidden when the text
    // is cleared. applyTheme() skips a null label, so the new one is styled here.
    if (!m_notice && !shown.isEmpty()) {
        m_notice = zelMakeLabel(QString(), this);
        m_notice->setObjectName(QStringLiteral("previewCameraNotice"));
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setWordWrap(true);
        applyTheme();
    }
    if (m_notice) {
        m_notice->setText(shown);
        m_notice->setVisible(!shown.isEmpty());
        // Read as it appears by assistive technology.
        m_notice->setAccessibleName(shown);
    }
    // Comes after the visibility change, because place() reserves height for the line by asking
    // whether the label is hidden.
    place();
}

void CameraPreviewWidget::applyTheme()
{
    if (m_notice)
        zelStyleLabel(m_notice, zelText().bodyMedium, zel().color(32));
}

void CameraPreviewWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    place();
}

} // namespace zel
