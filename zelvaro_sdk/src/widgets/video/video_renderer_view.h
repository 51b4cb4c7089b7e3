#pragma once

#include "core/callkit/room/local_media.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace engine {
class TextureRegistrar;
}

namespace zel {

enum class VideoFit { Contain, Cover };
enum class VideoMirror { Auto, On, Off };

// Shows one video track: a local camera's frames from the engine's texture,
// or a remote track's decoded frames from theirs; a remote track without
// media shows a picture made locally from the participant's name. Views are keyed by the track's
// publication identifier.
class VideoRendererView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoRendererView(QWidget *parent = nullptr);
    ~VideoRendererView() override;

    void setLocalTrack(const QString &publicationSid, std::shared_ptr<LocalVideoTrack> track,
                       engine::TextureRegistrar *textures);
    void setRemoteTrack(const QString &publicationSid, const QString &participantName);
    // The decoded frames of the remote track set last, from an engine
    // texture; 0 goes back to the picture made from the name.
    void setRemoteTexture(qint64 textureId, engine::TextureRegistrar *textures);
    qint64 remoteTexture() const { return m_remoteTexture; }
    void clear();

    QString publicationSid() const { return m_sid; }
    void setFit(VideoFit fit);
    VideoFit fit() const { return m_fit; }
    void setMirror(VideoMirror mirror);
    // Auto mirrors a local front camera only.
    bool isMirrored() const;

    // The picture the view draws now (before fitting); null without one.
    QImage currentFrame() const;

    // The picture of a remote track: a gradient of the name's colour with the name.
    static QImage syntheticFrame(const QString &name, QSize size);

    // A frame scaled (and cropped when covering, mirrored when asked) for a view of this many
    // device pixels; target is where it goes in the view. Null when nothing of it shows.
    static QImage fitFrame(const QImage &frame, QSize viewPixels, VideoFit fit, bool mirrored,
                           QRect *target);
    // How many times the view scaled a frame for its size (benchmarks count them).
    int fitsMade() const { return m_fitsMade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Views larger than this (zoomed in) scale what they paint on each paint instead.
    static constexpr qint64 kMaxFittedPixels = 2560 * 1440;

    struct Fitted
    {
        QImage image;
        QRect target;
        qint64 frameKey = 0;
        QSize viewPixels;
        VideoFit fit = VideoFit::Contain;
        bool mirrored = false;
    };

    void onFrame(qint64 textureId);

    QString m_sid;
    std::shared_ptr<LocalVideoTrack> m_local;
    QPointer<engine::TextureRegistrar> m_textures;
    QString m_remoteName;
    QImage m_remoteFrame;
    qint64 m_remoteTexture = 0;
    VideoFit m_fit = VideoFit::Contain;
    VideoMirror m_mirror = VideoMirror::Auto;
    Fitted m_fitted;
    int m_fitsMade = 0;
};

} // namespace zel
