/*
 * Shows a small tile for a picked file, starting with a glyph and replacing it when a picture has
 * been decoded. The constructor queues the work; loadPicture first gets a frame if the file is a
 * video, then decodes on a worker thread and returns to the tile with the image. Whatever the
 * outcome, ready() comes once the result is settled, provided the tile still exists.
 */
#include "file_picker_preview.h"

#include "core/channel_call.h"
#include "utils/detached.h"
#include "zel_icon_assets.h"
#include "zel_theme_context.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace zel {

namespace {
// In megabytes, the unit of QImageReader's limit. An image needing more memory is refused and
// reads as null, which leaves the glyph in place.
constexpr int kAllocationLimitMb = 64;

// Asks the platform for a frame of the video; none when nothing answers.
QCoro::Task<std::optional<QString>> videoThumbnail(QString path)
{
    engine::ValueMap args;
    args.emplace_back(engine::Value("video"), engine::Value(path));
    args.emplace_back(engine::Value("headers"), engine::Value());
    args.emplace_back(engine::Value("thumbnailPath"), engine::Value());
    args.emplace_back(engine::Value("imageFormat"), engine::Value(1));
    args.emplace_back(engine::Value("maxh"), engine::Value(240));
    args.emplace_back(engine::Value("maxw"), engine::Value(320));
    args.emplace_back(engine::Value("timeMs"), engine::Value(0));
    args.emplace_back(engine::Value("quality"), engine::Value(10));
    try {
        const engine::Value answer =
            co_await invokeChannelMethod(QString::fromLatin1(FilePickerPreview::kThumbnailChannel),
                                         QStringLiteral("file"), engine::Value(std::move(args)));
        // The answer is the path of an image file, which loadPicture then decodes like any
        // picture. An empty answer counts as no thumbnail, just like an exception.
        const QString thumbnail = answer.toQString();
        if (!thumbnail.isEmpty())
            co_return thumbnail;
    } catch (const std::exception &) {
        // No thumbnail facility here: the glyph stays.
    }
    co_return std::nullopt;
}

// The lambda copies path and px, so the worker thread shares nothing with the tile, and the widget
// is touched only after the await.
QCoro::Task<QImage> decodeOnWorker(QString path, int px)
{
    QFuture<QImage> image = QtConcurrent::run([path, px] { return decodePreviewImage(path, px); });
    co_return co_await image;
}
} // namespace

QImage decodePreviewImage(const QString &path, int px)
{
    QImageReader reader(path);
    reader.setAllocationLimit(kAllocationLimitMb);
    // Applies the orientation stored in the file. The size read next is the one before rotation,
    // but as the target is a square, the result covers it either way.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // For example, 4000 x 3000 with px = 32 is decoded at 42 x 32. If the format does not tell its
    // size in advance, the image is read unscaled and paintEvent does the fitting.
    if (full.isValid() && !full.isEmpty()) {
        // Cover the square: the shorter side becomes px.
        reader.setScaledSize(full.scaled(px, px, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

FilePickerPreview::FilePickerPreview(FilePickerResult result, QWidget *parent)
    : QWidget(parent)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("FilePickerPreview"));
    setFixedSize(kSize, kSize);
    load();
}

QString FilePickerPreview::glyphFor(FilePickerType type)
{
    switch (type) {
    case FilePickerType::image:
        return zelIconPath("files__file_image.svg");
    case FilePickerType::video:
        return zelIconPath("files__file_video.svg");
    case FilePickerType::pdf:
        return zelIconPath("files__file_document.svg");
    case FilePickerType::audio:
        return zelIconPath("files__file_audio.svg");
    case FilePickerType::text:
    case FilePickerType::undefined:
        break;
    }
    // Text files and undefined kinds share the general file glyph.
    return zelIconPath("files__file.svg");
}

QString FilePickerPreview::glyph() const
{
    return showsImage() ? QString() : glyphFor(m_result.type);
}

void FilePickerPreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void FilePickerPreview::load()
{
    // A result without a file has nothing to decode, even if its type is image or video, and keeps
    // its glyph.
    const bool picture = m_result.file && (m_result.type == FilePickerType::image ||
                                           m_result.type == FilePickerType::video);
    if (!picture) {
        QMetaObject::invokeMethod(this, &FilePickerPreview::ready, Qt::QueuedConnection);
        return;
    }
    // Started from the event loop, like the glyph case: a small image can be
    // decoded before the awaiting starts, and `ready()` must never come
    // inside the constructor, before anyone could connect to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Worked out in the queued call rather than in the constructor, when the tile may have
            // reached its screen. Adding 0.5 rounds to the nearest pixel: a ratio of 1.5 gives 48,
            // 1.1 gives 35.2 and so 35.
            const int px = int(kSize * devicePixelRatioF() + 0.5);
            detached(loadPicture(this, *m_result.file, m_result.type == FilePickerType::video, px),
                     QStringLiteral("file_picker_preview"));
        },
        Qt::QueuedConnection);
}

// Static with a QPointer because the tile can be destroyed during either await; self must be
// checked again after each one before use.
QCoro::Task<> FilePickerPreview::loadPicture(QPointer<FilePickerPreview> self, QString path,
                                             bool video, int px)
{
    QString source = path;
    if (video) {
        const std::optional<QString> thumbnail = co_await videoThumbnail(path);
        if (!thumbnail) {
            if (self)
                Q_EMIT self->ready();
            co_return;
        }
        source = *thumbnail;
    }
    const QImage image = co_await decodeOnWorker(source, px);
    // The tile may be gone by now.
    if (!self)
        co_return;
    // A failed decode keeps the glyph and still reports ready(). The image is set before the
    // signal, so a listener already sees the final state.
    if (!image.isNull())
        self->setImage(image);
    Q_EMIT self->ready();
}

void FilePickerPreview::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Painted first in both cases, so it also shows through the transparent parts of a picture.
    p.fillPath(clip, c.surfaceMuted.q());
    if (showsImage()) {
        p.setClipPath(clip);
        const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        // Scales the picture to cover the tile and centres it. A 42 x 32 image gives x = (32 - 42)
        // / 2 = -5, so 5 px are cut off on the left and right by the clip.
        QSizeF cover = logical.scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - cover.width()) / 2, (height() - cover.height()) / 2,
                            cover.width(), cover.height());
        p.drawImage(target, m_image);
        return;
    }
    // Centres the glyph: (32 - 14) / 2 = 9 px of space on each side.
    const QRectF box((width() - kGlyphSize) / 2.0, (height() - kGlyphSize) / 2.0, kGlyphSize,
                     kGlyphSize);
    p.drawImage(
        box, ZelIconAssets::render(glyph(), kGlyphSize, c.textSecondary.q(), devicePixelRatioF()));
}

} // namespace zel
