#pragma once

#include "widgets/images/zel_image_cache.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

#include <functional>

namespace zel {

// The document of rich text built from server content. It never reads a file
// or the network by itself: an image is requested from the image cache (the
// addresses ImageAddress allows, raster formats, within the download cap) and
// shown once it is loaded; any other resource is nothing. The profile and
// calendar glyphs of linkified mentions are the one built-in resource.
class RichTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    static constexpr const char *kGlyphScheme = "zel-glyph";

    explicit RichTextDocument(QObject *parent = nullptr);

    // The colour the glyphs are drawn in.
    void setGlyphColor(const QColor &color);
    // Widest an image is decoded, in pixels of the text; 0: the text's width
    // once it is set, else the image's own size.
    void setImageDecodeWidth(int width) { m_decodeWidth = width; }
    // Device pixels per pixel of the text where the document is drawn.
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio > 0 ? ratio : 1.0; }
    // How wide an image of the document is decoded, in device pixels (0: its
    // own size): as wide as it is drawn, and never wider than the text.
    int decodeWidthOf(const QString &name);
    // Whether an image of the document arrived from the image cache.
    bool hasLoaded(const QString &name) const { return m_loaded.contains(name); }

    // The glyph resource of a mention kind ("profile" or "calendar").
    static QUrl glyphUrl(const QString &glyph);

Q_SIGNALS:
    // Every resource the document asks for, and whether it went to the image cache.
    void resourceRequested(int type, const QUrl &name, bool requested);
    // An image arrived and the layout changed.
    void imageLoaded(const QUrl &name);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QImage glyph(const QString &name) const;
    void fetch(const QUrl &name);

    QColor m_glyphColor;
    int m_decodeWidth = 0;
    qreal m_devicePixelRatio = 1.0;
    // The widest each image is drawn at (its "width"), found once per content.
    QHash<QString, qreal> m_drawnWidths;
    bool m_drawnWidthsKnown = false;
    QSet<QString> m_requested;
    QSet<QString> m_loaded;
    std::vector<ZelImageHold> m_holds;
};

} // namespace zel
