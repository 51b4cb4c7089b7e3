#pragma once

#include "core/ui/file_picker_result.h"
#include "widgets/images/zel_image_cache.h"
#include "zel_widget.h"

#include <QImage>
#include <QMargins>
#include <QPointer>

namespace zel {

// One square tile of a file: the picture of an image, else a glyph for its
// kind (video, document, audio, or a file with its usual extension).
//
// The kind comes from the MIME type, else from the address's extension. A
// picture at "https://" or "http://" comes through the image cache (which
// refuses other schemes, "blob:" among them), decoded at the tile's size; any
// other address is a local file (one being sent), read at that size off the UI
// thread. A picture that cannot be had shows the image glyph.
class AttachmentPreview : public ZelWidget
{
    Q_OBJECT
public:
    AttachmentPreview(QString address, QString type, int size, QMargins outerSpace = {},
                      bool sharedElement = false, QWidget *parent = nullptr);
    ~AttachmentPreview() override;

    static FilePickerType kindOf(const QString &type, const QString &address);
    // The usual extension of a MIME type, in capitals; empty for an unknown type.
    static QString extensionFor(const QString &type);
    static int cornerRadiusFor(int size) { return size > 24 ? 12 : 4; }
    static int glyphSizeFor(int size);

    const QString &address() const { return m_address; }
    const QString &type() const { return m_type; }
    int tileSize() const { return m_size; }
    bool sharedElement() const { return m_sharedElement; }
    FilePickerType kind() const { return m_kind; }
    int cornerRadius() const { return cornerRadiusFor(m_size); }
    // The glyph drawn (an SDK asset path), or empty while the picture shows.
    QString glyphPath() const;
    // The extension drawn under the glyph, or empty.
    QString extensionLabel() const;
    bool showsPicture() const { return !m_picture.isNull(); }
    // The decoded picture's bytes this tile holds (0 without one).
    qint64 pictureBytes() const { return m_picture.sizeInBytes(); }
    // True once the picture's load ended (either way); always true for other kinds.
    bool settled() const { return m_settled; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void settledChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    static QCoro::Task<> loadNetwork(QPointer<AttachmentPreview> self, QString address, int edge);
    static QCoro::Task<> loadLocal(QPointer<AttachmentPreview> self, QString path, int edge);
    void startLoad();
    void setPicture(const QImage &image);
    QRect tileRect() const;

    QString m_address;
    QString m_type;
    int m_size;
    QMargins m_outer;
    bool m_sharedElement;
    FilePickerType m_kind;
    QString m_extension;
    QImage m_picture;
    ZelImageHold m_hold;
    bool m_settled = false;
};

} // namespace zel
