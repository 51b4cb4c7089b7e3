#pragma once

#include "widgets/zel_widget.h"

#include <memory>

class QLabel;

namespace engine {
class TextureRegistrar;
}

namespace zel {

class CallTile;
class LocalVideoTrack;
class VideoRendererView;
class ZelAvatar;

// The camera area of the pre-join preview. Without a track: the signed-in
// user's avatar (150, scaled down to fit) centred with a margin of 16, and
// under it, when the camera could not be opened, a line saying so. With
// one: a square of the smaller side minus 40, centred, holding a call tile
// that renders the track covering it (a front camera mirrored).
class CameraPreviewWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 150;
    static constexpr int kAvatarMargin = 16;
    static constexpr int kSquareInset = 40;

    // textures: where the track's frames arrive; none shows the tile without frames.
    CameraPreviewWidget(std::shared_ptr<LocalVideoTrack> track, engine::TextureRegistrar *textures,
                        QWidget *parent = nullptr);

    std::shared_ptr<LocalVideoTrack> track() const { return m_track; }
    ZelAvatar *avatar() const { return m_avatar; }
    // The line under the avatar; empty shows none (and a track never one).
    void setNotice(const QString &text);
    QString notice() const { return m_noticeText; }
    QLabel *noticeLabel() const { return m_notice; }
    CallTile *tile() const { return m_tile; }
    VideoRendererView *renderer() const { return m_renderer; }

    // The square of the tile in a space of this size.
    static QRect squareIn(const QSize &space);
    // The avatar's side in a space of this size: 150, or less to fit.
    static int avatarSideIn(const QSize &space);

    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {kAvatarSize, kAvatarSize}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void applyTheme() override;

private:
    void place();

    std::shared_ptr<LocalVideoTrack> m_track;
    ZelAvatar *m_avatar = nullptr;
    int m_avatarSide = -1;
    QString m_noticeText;
    QLabel *m_notice = nullptr;
    CallTile *m_tile = nullptr;
    VideoRendererView *m_renderer = nullptr;
};

} // namespace zel
