/*
 * Supplies the images of a rich text document in place of Qt's default lookup. The document asks
 * loadResource, which draws glyphs on the spot, answers refused addresses with a transparent pixel
 * and looks up the others in the image cache at the width from decodeWidthOf. On a miss, fetch
 * starts a detached load, whose completion stores the picture, marks the text for a new layout and
 * emits imageLoaded. The drawn widths are collected on first need and dropped when the content
 * changes.
 */
#include "widgets/rich_text/rich_text_document.h"

#include "utils/detached.h"
#include "widgets/images/image_address.h"
#include "widgets/linkifiers/zel_linkify_text_span.h"
#include "zel_icon_assets.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>

#include <cmath>

namespace zel {

namespace {
QString glyphAsset(const QString &name)
{
    return zelIconPath(name == QLatin1String("calendar") ? "general__calendar_1.svg"
                                                         : "communication__profile.svg");
}
} // namespace

RichTextDocument::RichTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    // Without a GUI application the ratio stays 1.0.
    if (qGuiApp)
        m_devicePixelRatio = qGuiApp->devicePixelRatio();
    connect(this, &QTextDocument::contentsChanged, this, [this] { m_drawnWidthsKnown = false; });
}

int RichTextDocument::decodeWidthOf(const QString &name)
{
    if (!m_drawnWidthsKnown) {
        m_drawnWidths.clear();
        for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QTextImageFormat image = format.toImageFormat();
                const qreal width =
                    image.hasProperty(QTextFormat::ImageWidth) ? image.width() : 0.0;
                // Asked for by the name as written and as an address.
                for (const QString &key : {image.name(), QUrl(image.name()).toString()}) {
                    // A new key starts at 0. An image used at 100 and again at 300 keeps 300, so
                    // one decode serves both places.
                    qreal &widest = m_drawnWidths[key];
                    widest = std::max(widest, width);
                }
            }
        }
        m_drawnWidthsKnown = true;
    }
    // Text and pictures come from other people: a picture is never decoded
    // wider than the text, whatever width it asks to be drawn at.
    const qreal column = m_decodeWidth > 0 ? m_decodeWidth : std::max<qreal>(0, textWidth());
    // With a drawn width of 200, a column of 150 and a ratio of 2, the result is 300; a drawn
    // width of 100 gives 200. While no column is known, the drawn width alone counts.
    const qreal drawn = m_drawnWidths.value(name, 0);
    if (drawn > 0)
        return int(std::ceil((column > 0 ? std::min(drawn, column) : drawn) * m_devicePixelRatio));
    // Drawn at its own size: at most as wide as the text.
    return int(std::ceil(column));
}

// Affects glyphs rendered from now on; images already stored by loadResource keep their colour, so
// set this before the content is laid out.
void RichTextDocument::setGlyphColor(const QColor &color)
{
    m_glyphColor = color;
}

// Gives "zel-glyph:profile" for "profile"; loadResource recognises the scheme and reads the
// glyph's name back from the path.
QUrl RichTextDocument::glyphUrl(const QString &glyph)
{
    QUrl url;
    url.setScheme(QLatin1String(kGlyphScheme));
    url.setPath(glyph);
    return url;
}

QImage RichTextDocument::glyph(const QString &name) const
{
    // The glyph takes 16 px plus 2 px of space after it, vertically centred.
    QImage image(kGlyphAdvancePx, kGlyphSizePx, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the icon does not cover the space after it.
    image.fill(Qt::transparent);
    const QImage icon = ZelIconAssets::render(glyphAsset(name), kGlyphSizePx, m_glyphColor, 1.0);
    QPainter p(&image);
    p.drawImage(QRect(0, 0, kGlyphSizePx, kGlyphSizePx), icon);
    return image;
}

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource) {
        Q_EMIT resourceRequested(type, name, false);
        return {};
    }
    if (name.scheme() == QLatin1String(kGlyphScheme)) {
        Q_EMIT resourceRequested(type, name, false);
        const QImage image = glyph(name.path());
        addResource(ImageResource, name, image);
        return image;
    }
    const QString address = name.toString();
    const bool allowed = ImageAddress::kindOf(address) != ImageAddress::Kind::refused;
    Q_EMIT resourceRequested(type, name, allowed);
    if (!allowed) {
        // Nothing, and no placeholder icon.
        QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    const int width = decodeWidthOf(address);
    const auto decodeWidth = width > 0 ? std::optional<int>(width) : std::nullopt;
    if (const auto cached =
            ZelImageCache::instance().cached(ZelImageCache::keyOf(address, decodeWidth))) {
        addResource(ImageResource, name, *cached);
        m_loaded.insert(address);
        return *cached;
    }
    // The pixel returned below is not stored with addResource, so the document can ask again and
    // find the real image later.
    fetch(name);
    QImage pending(1, 1, QImage::Format_ARGB32_Premultiplied);
    pending.fill(Qt::transparent);
    return pending;
}

void RichTextDocument::fetch(const QUrl &name)
{
    const QString address = name.toString();
    // Entries are never removed: repeated requests during a load start no second one, and a failed
    // load is not retried by this document.
    if (m_requested.contains(address))
        return;
    m_requested.insert(address);
    const int width = decodeWidthOf(address);
    const auto decodeWidth = width > 0 ? std::optional<int>(width) : std::nullopt;
    QPointer<RichTextDocument> self(this);
    // Everything is passed as a parameter, not captured, because parameters are copied into the
    // coroutine's frame while this lambda is gone once fetch returns.
    auto load = [](QPointer<RichTextDocument> self, QUrl name, QString address,
                   std::optional<int> width) -> QCoro::Task<> {
        auto task = ZelImageCache::instance().load(address, width);
        const ZelImageLoad result = co_await std::move(task);
        // The document may have been destroyed during the load, which leaves the QPointer null.
        if (!self || !result.ok())
            co_return;
        self->m_holds.emplace_back(ZelImageCache::keyOf(address, width));
        // The picture must be stored before the layout is marked dirty, or it would be measured as
        // the transparent pixel again.
        self->addResource(ImageResource, name, result.image);
        self->m_loaded.insert(address);
        // Image sizes come from the resource: lay the document out again.
        self->markContentsDirty(0, self->characterCount());
        Q_EMIT self->imageLoaded(name);
    };
    detached(load(self, name, address, decodeWidth), QStringLiteral("rich_text_image"));
}

} // namespace zel
