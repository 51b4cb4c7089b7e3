/*
 * Paints one video track, scaled to the widget, with a dark fill where there is no picture. The
 * setters choose the source and listen to the texture registrar, whose frame signal reaches
 * onFrame() and schedules a repaint. paintEvent() then pulls the picture through currentFrame()
 * and either reuses the copy scaled by fitFrame() or, for very large views, scales the exposed
 * part directly. Setting a track goes through clear(), so a remote texture has to be set after its
 * remote track.
 */
#include "widgets/video/video_renderer_view.h"

#include "engine/texture_registrar.h"
#include "utils/color_hash.h"
#include "zel_banded_paint.h"
#include "zel_colors.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace zel {

namespace {
// Remote tracks are drawn at this size and scaled like real frames.
constexpr QSize kSyntheticSize(640, 360);
} // namespace

VideoRendererView::VideoRendererView(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase the background under this attribute, so paintEvent() must cover the whole
    // exposed area itself, including bars beside the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoRendererView::~VideoRendererView() = default;

void VideoRendererView::setLocalTrack(const QString &publicationSid,
                                      std::shared_ptr<LocalVideoTrack> track,
                                      engine::TextureRegistrar *textures)
{
    // Clearing first cuts the connection to the previous registrar; otherwise its frames would
    // still reach this view.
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
    // Made once here and kept, because it also serves as the fallback while a remote texture has
    // no frame.
    m_remoteFrame = syntheticFrame(participantName, kSyntheticSize);
    update();
}

void VideoRendererView::setRemoteTexture(qint64 textureId, engine::TextureRegistrar *textures)
{
    // A local track takes precedence, and its registrar in m_textures must not be replaced.
    if (m_local)
        return;
    // Removes the earlier connection, without which setting a texture from the same registrar
    // twice would call onFrame() twice per frame.
    if (m_textures)
        m_textures->disconnect(this);
    // Id 0 and a null registrar end in the same state: no registrar, texture 0, and currentFrame()
    // returning the name's picture.
    m_textures = textureId ? textures : nullptr;
    m_remoteTexture = m_textures ? textureId : 0;
    m_fitted = {};
    if (m_textures)
        connect(m_textures, &engine::TextureRegistrar::frameAvailable, this,
                [this](int64_t id) { onFrame(id); });
    update();
}

void VideoRendererView::clear()
{
    // m_textures is a QPointer, so it is already null if the registrar was destroyed earlier.
    if (m_textures)
        m_textures->disconnect(this);
    m_textures = nullptr;
    m_local.reset();
    m_sid.clear();
    m_remoteName.clear();
    m_remoteFrame = QImage();
    m_remoteTexture = 0;
    m_fitted = {};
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
    return m_local && m_local->options().frontCamera;
}

QImage VideoRendererView::currentFrame() const
{
    if (m_local) {
        // Asked for at each call, so a texture id that appears later is picked up; id 0 gives a
        // null image and the dark fill.
        const qint64 id = m_local->textureId();
        return id && m_textures ? m_textures->frame(id) : QImage();
    }
    if (m_remoteTexture && m_textures) {
        // Until the first frame is decoded the name's picture stays.
        const QImage decoded = m_textures->frame(m_remoteTexture);
        if (!decoded.isNull())
            return decoded;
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
    // An eighth of the height, 45 pixels for a picture 360 high; heights under 96 stay at 12.
    font.setPixelSize(qMax(12, size.height() / 8));
    p.setFont(font);
    p.setPen(ColorHash(name, 0.2, 0.95).toColor());
    p.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, name);
    return image;
}

void VideoRendererView::onFrame(qint64 textureId)
{
    // Frames of other textures are ignored. The check for a nonzero m_remoteTexture keeps id 0
    // from matching a view without one.
    if ((m_local && m_local->textureId() == textureId) ||
        (m_remoteTexture && m_remoteTexture == textureId))
        update();
}

QImage VideoRendererView::fitFrame(const QImage &frame, QSize viewPixels, VideoFit fit,
                                   bool mirrored, QRect *target)
{
    // For a 1280x720 frame in a 400x400 view, Contain gives 400x225 and Cover gives 711x400.
    const QSize whole = frame.size().scaled(
        viewPixels, fit == VideoFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect placed(QPoint(0, 0), whole);
    placed.moveCenter(QRect(QPoint(0, 0), viewPixels).center());
    // Only the part of the picture inside the view is kept: covering crops it.
    const QRect shown = placed.intersected(QRect(QPoint(0, 0), viewPixels));
    // Happens when the view has no area, or when the frame is so narrow that it scales to nothing.
    if (shown.isEmpty()) {
        *target = QRect();
        return QImage();
    }
    // Bilinear, as the transformed draw on every paint was, so the picture looks the same.
    QImage fitted(shown.size(), QImage::Format_RGB32);
    {
        QPainter p(&fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (mirrored) {
            // Together these map x to width minus x: in a picture 400 wide, 10 lands at 390.
            p.translate(shown.width(), 0);
            p.scale(-1, 1);
        }
        // Mirrored, the transform flips what is drawn about the image's centre line.
        zelClipInBands(p, QRect(QPoint(0, 0), shown.size()), [&] {
            // When covering, the offset is negative and the image edge does the cropping: the 711
            // wide picture starts at -156 in a 400 wide view.
            p.drawImage(QRect(placed.topLeft() - shown.topLeft(), placed.size()), frame);
        });
    }
    *target = shown;
    return fitted;
}

void VideoRendererView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QImage frame = currentFrame();
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) {
        // A video stage is dark in both themes.
        p.fillRect(rect(), ZelColors::dark().surface.q());
        return;
    }
    const double dpr = devicePixelRatioF();
    // The picture is fitted in device pixels so that it stays sharp: 300x200 at a ratio of 1.5
    // becomes 450x300.
    const QSize viewPixels = (QSizeF(size()) * dpr).toSize();
    const bool mirrored = isMirrored();
    // A frame is scaled once for the view's size, not on every paint: tiles repaint for
    // what lies over them (plates, frames, glass) far more often than frames change.
    // A zoomed view can be many times the screen; it scales only the part it paints.
    const bool cacheable = qint64(viewPixels.width()) * viewPixels.height() <= kMaxFittedPixels;
    if (cacheable) {
        // The cache key stands for the frame's contents, so a new frame or a change of size, fit
        // or mirroring causes a new scaling, and other repaints reuse the image. The mirroring is
        // compared as resolved, since in Auto it follows the track's camera.
        if (frame.cacheKey() != m_fitted.frameKey || viewPixels != m_fitted.viewPixels ||
            m_fit != m_fitted.fit || mirrored != m_fitted.mirrored) {
            QRect target;
            m_fitted.image = fitFrame(frame, viewPixels, m_fit, mirrored, &target);
            m_fitted.target = target;
            m_fitted.frameKey = frame.cacheKey();
            m_fitted.viewPixels = viewPixels;
            m_fitted.fit = m_fit;
            m_fitted.mirrored = mirrored;
            ++m_fitsMade;
        }
        // A picture that fills the view needs nothing behind it. With bars, or with no fitted
        // image, the targets differ and the dark fill comes first.
        if (m_fitted.target != QRect(QPoint(0, 0), viewPixels))
            zelFillInBands(p, rect(), ZelColors::dark().surface.q());
        if (!m_fitted.image.isNull()) {
            // Back to the painter's logical units: a top of 87 device pixels at a ratio of 1.5 is
            // drawn at 58.
            const QRectF target(QPointF(m_fitted.target.topLeft()) / dpr,
                                QSizeF(m_fitted.target.size()) / dpr);
            zelDrawImageInBands(p, target, m_fitted.image);
        }
        return;
    }
    // Frees the scaled image while the view is too large to use it.
    m_fitted = {};
    p.fillRect(event->rect(), ZelColors::dark().surface.q());
    const QSize scaled = frame.size().scaled(
        size(), m_fit == VideoFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), scaled);
    target.moveCenter(rect().center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Limits the costly smooth scaling to the exposed part. It is set before the mirroring, so it
    // stays in widget coordinates.
    p.setClipRect(event->rect());
    if (mirrored) {
        p.translate(width(), 0);
        p.scale(-1, 1); // the target is centred, so it stays where it is
    }
    p.drawImage(target, frame);
}

} // namespace zel
