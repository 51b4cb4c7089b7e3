#pragma once

#include "core/ui/file_picker_result.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace zel {

// The 32 x 32 tile of one picked file: the image itself, a video frame when
// the platform makes one, or the glyph of the file's kind. Images are decoded
// at the tile's size on a worker, never on the paint path.
class FilePickerPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 32;
    static constexpr int kGlyphSize = 14;
    static constexpr double kRadius = 12;
    static constexpr const char *kThumbnailChannel = "zelvaro/video_thumbnail";

    explicit FilePickerPreview(FilePickerResult result, QWidget *parent = nullptr);

    const FilePickerResult &result() const { return m_result; }
    // The glyph drawn now (empty while a picture is shown).
    QString glyph() const;
    bool showsImage() const { return !m_image.isNull(); }
    // The glyph of a kind when nothing better can be shown.
    static QString glyphFor(FilePickerType type);

    QSize sizeHint() const override { return QSize(kSize, kSize); }

Q_SIGNALS:
    // The picture or the final glyph is known.
    void ready();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    static QCoro::Task<> loadPicture(QPointer<FilePickerPreview> self, QString path, bool video,
                                     int px);
    void setImage(const QImage &image);
    FilePickerResult m_result;
    QImage m_image;
};

// Decodes an image file scaled to fit a square of side px (device pixels),
// refusing huge allocations; a null image when it cannot be read.
QImage decodePreviewImage(const QString &path, int px);

} // namespace zel
