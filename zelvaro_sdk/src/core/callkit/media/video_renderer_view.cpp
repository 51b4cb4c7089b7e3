/*
 * Paints one video track into a widget, either frames of a local capture or a still picture made
 * from a remote participant's name. Setting a track clears the previous one first, so at most one
 * source is active. The texture registrar announces new local frames, which only schedule a
 * repaint; paintEvent() fetches the current frame itself and scales, centres and mirrors it.
 */
#include "core/callkit/media/video_renderer_view.h"

#include "engine/texture_registrar.h"
#include "utils/color_hash.h"
#include "zel_colors.h"

#include <QLinearGradient>
#include <QPainter>

namespace zel {

namespace {
// Remote tracks are drawn at this size and scaled like real frames.
constexpr QSize kSyntheticSize(640, 360);
} // namespace

VideoRendererView::VideoRendererView(QWidget *parent)
    : QWidget(parent)
{
    // Qt then does not erase the background, so paintEvent() has to fill the whole widget even
    // when there is no frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoRendererView::~VideoRendererView() = default;

void VideoRendererView::setLocalTrack(const QString &publicationSid,
                                      std::shared_ptr<LocalVideoTrack> track,
                                      engine::TextureRegistrar *textures)
{
    clear();
    m_sid = publicationSid;
    m_local = std::move(track);
    m_textures = textures;
    if (m_textures)
        connect(m_textures, &engine::TextureRegistrar::frameAvailable, this,
                [this](int64_t id) { onFrame(id); });
    update();
}

void VideoRendererView::setRemoteTrack(const QString &publicationSid,
                                       const QString &participantName)
{
    clear();
    m_sid = publicationSid;
    m_remoteName = participantName;
    m_remoteFrame = syntheticFrame(participantName, kSyntheticSize);
    update();
}

void VideoRendererView::clear()
{
    // Without this, a view set to a new track would still be called for the old one. The registrar
    // is held as a plain pointer and must outlive its use here.
    if (m_textures)
        m_textures->disconnect(this);
    m_textures = nullptr;
    m_local.reset();
    m_sid.clear();
    m_remoteName.clear();
    m_remoteFrame = QImage();
    update();
}

void VideoRendererView::setFit(VideoFit fit)
{
    m_fit = fit;
    update();
}

void VideoRendererView::setMirror(VideoMirror mirror)
{
    m_mirror = mirror;
    update();
}

bool VideoRendererView::isMirrored() const
{
    switch (m_mirror) {
    case VideoMirror::On:
        return true;
    case VideoMirror::Off:
        return false;
    case VideoMirror::Auto:
        break;
    }
    // Auto mirrors only a local front camera; a remote track has no m_local and stays as it is.
    return m_local && m_local->options().frontCamera;
}

QImage VideoRendererView::currentFrame() const
{
    if (m_local) {
        const qint64 id = m_local->textureId();
        // A texture id of 0 means no picture yet and gives a null image, which paintEvent() leaves
        // dark.
        return id && m_textures ? m_textures->frame(id) : QImage();
    }
    return m_remoteFrame;
}

QImage VideoRendererView::syntheticFrame(const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, ColorHash(name, 0.55, 0.45).toColor());
    gradient.setColorAt(1, ColorHash(name, 0.55, 0.2).toColor());
    p.fillRect(image.rect(), gradient);
    QFont font = p.font();
    // At 640 by 360 the name is drawn 45 pixels high; small pictures stop at 12.
    font.setPixelSize(qMax(12, size.height() / 8));
    p.setFont(font);
    p.setPen(ColorHash(name, 0.2, 0.95).toColor());
    p.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, name);
    return image;
}

void VideoRendererView::onFrame(qint64 textureId)
{
    // The signal reports the frames of every texture, so others are filtered out.
    if (m_local && m_local->textureId() == textureId)
        update();
}

void VideoRendererView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A video stage is dark in both themes.
    p.fillRect(rect(), ZelColors::dark().surface.q());
    const QImage frame = currentFrame();
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return;
    // A 640 by 360 frame in a 300 by 300 widget becomes 533 by 300 with Cover, its sides cut by
    // the clip, and otherwise 300 by 168 with dark bars.
    const QSize scaled = frame.size().scaled(
        size(), m_fit == VideoFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), scaled);
    target.moveCenter(rect().center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    if (isMirrored()) {
        p.translate(width(), 0);
        p.scale(-1, 1); // the target is centred, so it stays where it is
    }
    p.drawImage(target, frame);
}

} // namespace zel
