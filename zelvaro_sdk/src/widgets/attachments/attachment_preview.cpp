/*
 * Draws a square file tile that shows either a decoded picture or a glyph with an optional
 * extension label. The constructor settles the kind first, and only images start a load. A cached
 * picture is taken at once, while other loads run as detached coroutines that hand their result to
 * setPicture() on the widget. A null picture after settling means failure, and that state drives
 * the glyph, the accessible name and the painting alike.
 */
#include "widgets/attachments/attachment_preview.h"

#include "app_localizations.h"
#include "utils/detached.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace zel {

namespace {
bool isNetworkAddress(const QString &address)
{
    return address.startsWith(QLatin1String("https://")) ||
           address.startsWith(QLatin1String("http://"));
}

// A local picture at most `edge` pixels on its shorter side: enough to cover the tile.
QImage readLocal(const QString &path, int edge)
{
    // Runs on a worker thread, so it touches no widget. The null image returned on failure later
    // makes the tile fall back to its glyph.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();
    const int shorter = std::min(size.width(), size.height());
    // The size is known before the pixels are decoded, so a large photo is never expanded in full:
    // 4000 x 3000 with edge 96 is scaled by 0.032 to 128 x 96. An edge of 0 or less keeps the
    // original size.
    const QSize scaled = edge > 0 && shorter > edge ? size * (double(edge) / shorter) : size;
    if (!ZelImageCache::setDecodeSize(reader, size, scaled))
        return QImage();
    return reader.read();
}
} // namespace

// The kind and extension are computed from the members, because the parameters have already been
// moved from; this relies on m_address and m_type being declared before them.
AttachmentPreview::AttachmentPreview(QString address, QString type, int size, QMargins outerSpace,
                                     bool sharedElement, QWidget *parent)
    : ZelWidget(parent)
    , m_address(std::move(address))
    , m_type(std::move(type))
    , m_size(size)
    , m_outer(outerSpace)
    , m_sharedElement(sharedElement)
    , m_kind(kindOf(m_type, m_address))
    , m_extension(extensionFor(m_type))
{
    setObjectName(QStringLiteral("AttachmentPreview"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_kind == FilePickerType::image)
        startLoad();
    else
        m_settled = true;
    // Comes after startLoad(), which may settle the tile at once and so decide the accessible
    // name.
    retranslate();
}

AttachmentPreview::~AttachmentPreview() = default;

FilePickerType AttachmentPreview::kindOf(const QString &type, const QString &address)
{
    // Taking the URL's path drops a query that would hide the extension: "a.png?w=96" is judged as
    // "a.png". An address without a path is judged whole.
    return type.isEmpty()
               ? pathToType(QUrl(address).path().isEmpty() ? address : QUrl(address).path())
               : mimeTypeToType(type);
}

QString AttachmentPreview::extensionFor(const QString &type)
{
    if (type.isEmpty())
        return {};
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(type.toLower());
    if (!mime.isValid())
        return {};
    return mime.preferredSuffix().toUpper();
}

int AttachmentPreview::glyphSizeFor(int size)
{
    // 96 gives 38 and is capped at 32, 40 gives 16, and 24 gives 10 and is raised to 14.
    return std::clamp(int(std::lround(size * 0.4)), 14, 32);
}

QString AttachmentPreview::glyphPath() const
{
    switch (m_kind) {
    case FilePickerType::video:
        return zelIconPath("files__file_video.svg");
    case FilePickerType::image:
        return showsPicture() ? QString() : zelIconPath("files__file_image.svg");
    case FilePickerType::pdf:
        return zelIconPath("files__file_document.svg");
    case FilePickerType::audio:
        return zelIconPath("files__file_audio.svg");
    case FilePickerType::text:
    case FilePickerType::undefined:
        break;
    }
    return zelIconPath("files__file.svg");
}

QString AttachmentPreview::extensionLabel() const
{
    const bool other = m_kind == FilePickerType::text || m_kind == FilePickerType::undefined;
    // The other kinds have a glyph of their own, and tiles under 40 px get no label.
    return other && m_size >= 40 ? m_extension : QString();
}

QSize AttachmentPreview::sizeHint() const
{
    return QSize(m_size + m_outer.left() + m_outer.right(),
                 m_size + m_outer.top() + m_outer.bottom());
}

QRect AttachmentPreview::tileRect() const
{
    return QRect(m_outer.left(), m_outer.top(), m_size, m_size);
}

void AttachmentPreview::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // Only a picture that failed gets a name; while it is still loading the name stays empty.
    setAccessibleName(m_kind == FilePickerType::image && m_settled && !showsPicture()
                          ? t.mediaImageUnavailable()
                          : QString());
}

// Ends a load either way: a null image marks failure. m_settled has to be set before
// retranslate(), which reads it, and the signal goes last so that listeners see the final state.
void AttachmentPreview::setPicture(const QImage &image)
{
    m_picture = image;
    m_settled = true;
    retranslate();
    update();
    Q_EMIT settledChanged();
}

// Static, with its arguments held by value, because the tile may be destroyed while the load is
// awaited; the QPointer is then null and the result is dropped.
QCoro::Task<> AttachmentPreview::loadNetwork(QPointer<AttachmentPreview> self, QString address,
                                             int edge)
{
    auto load = ZelImageCache::instance().load(address, edge);
    const ZelImageLoad result = co_await std::move(load);
    if (self)
        self->setPicture(result.image);
}

QCoro::Task<> AttachmentPreview::loadLocal(QPointer<AttachmentPreview> self, QString path, int edge)
{
    QFuture<QImage> read = QtConcurrent::run(&readLocal, path, edge);
    // The coroutine resumes on the thread that awaited it, so setPicture() may touch the widget.
    const QImage image = co_await read;
    if (self)
        self->setPicture(image);
}

void AttachmentPreview::startLoad()
{
    const double dpr = std::max(1.0, devicePixelRatioF());
    // Counted in device pixels so the picture stays sharp: a 96-px tile at a ratio of 1.5 asks for
    // 144.
    const int edge = int(std::ceil(m_size * dpr));
    QPointer<AttachmentPreview> self(this);
    if (isNetworkAddress(m_address)) {
        const ZelImageCache::Key key = ZelImageCache::keyOf(m_address, edge);
        m_hold = ZelImageHold(key);
        if (std::optional<QImage> cached = ZelImageCache::instance().cached(key)) {
            // Set directly rather than through setPicture(): this runs inside the constructor,
            // where nothing can be connected to the signal yet and the name is set right
            // afterwards.
            m_picture = *cached;
            m_settled = true;
            return;
        }
        detached(loadNetwork(self, m_address, edge), QStringLiteral("attachment_preview_load"));
        return;
    }
    if (m_address.isEmpty() || m_address.contains(QLatin1String("://")) ||
        m_address.startsWith(QLatin1String("blob:")) ||
        m_address.startsWith(QLatin1String("data:"))) {
        // No other scheme is read: the glyph stands in.
        m_settled = true;
        return;
    }
    detached(loadLocal(self, m_address, edge), QStringLiteral("attachment_preview_local"));
}

void AttachmentPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect tile = tileRect();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(tile), cornerRadius(), cornerRadius());
    p.setClipPath(clip);
    p.fillRect(tile, zel().surfaceMuted.q());
    if (showsPicture()) {
        // Cropped to cover the square.
        const QSizeF source = m_picture.size();
        // The larger ratio fills both directions: a 200 x 100 picture in a 96-px tile is scaled by
        // 0.96 to 192 x 96, and the clip cuts 48 px from each side.
        const double scale =
            std::max(tile.width() / source.width(), tile.height() / source.height());
        const QSizeF shown = source * scale;
        // QRect::center() rounds down, giving 47 for a 96-px tile at 0; adding 1 gives the true
        // middle, 48.
        const QRectF target(tile.center().x() + 1 - shown.width() / 2,
                            tile.center().y() + 1 - shown.height() / 2, shown.width(),
                            shown.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_picture);
        return;
    }
    const int glyph = glyphSizeFor(m_size);
    const QString label = extensionLabel();
    QFont font = zelText().labelSmall.font();
    font.setPixelSize(std::max(8, m_size / 8));
    font.setWeight(QFont::DemiBold);
    const QFontMetrics fm(font);
    const int labelHeight = label.isEmpty() ? 0 : fm.height() + 2;
    // Glyph and label are centred as one block, so the glyph moves up when there is a label.
    const int top = tile.top() + (tile.height() - glyph - labelHeight) / 2;
    const QColor muted = zel().textSecondary.q();
    const QImage icon = ZelIconAssets::render(glyphPath(), glyph, muted, devicePixelRatioF());
    p.drawImage(QRectF(tile.left() + (tile.width() - glyph) / 2.0, top, glyph, glyph), icon);
    if (!label.isEmpty()) {
        p.setFont(font);
        p.setPen(muted);
        p.drawText(QRect(tile.left(), top + glyph + 2, tile.width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(label, Qt::ElideRight, tile.width() - 4));
    }
}

} // namespace zel
