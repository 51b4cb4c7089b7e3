#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace pxu {

// The view of an "image": a raster image shrunk to fit (never enlarged) or an
// SVG drawn after its outside references were removed, centred; the
// placeholder while there is nothing yet, the error box when the bytes are no
// image or could not be loaded. While it loads it shows the fraction that
// has arrived, or a spinner as long as the size is not known.
class PxuImageView : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { placeholder, loading, raster, svg, error };

    explicit PxuImageView(const QString &value, QWidget *parent = nullptr);
    ~PxuImageView() override;

    Phase phase() const { return m_phase; }
    const QImage &image() const { return m_image; }
    // The part of the image loaded so far (0 to 1); none while not loading
    // or while the whole size is not known.
    std::optional<double> loadedFraction() const;
    // The spinner shows while loading with no known size.
    bool spinnerShown() const;
    // Shows bytes as SVG (sanitized) or as a raster image.
    void showBytes(const QByteArray &bytes, bool svg);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPhase(Phase phase);
    void setProgress(qint64 received, qint64 total);
    QSize drawnSize(int width) const;

    Phase m_phase = Phase::placeholder;
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
    QWidget *m_spinner = nullptr;
    qint64 m_received = 0;
    qint64 m_total = -1;
};

} // namespace pxu
