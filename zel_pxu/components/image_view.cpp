/*
 * Shows a picture, raster or SVG, given as inline base64 data or as an address. The constructor
 * decodes inline data at once or starts PxuHost::fetchImage(), and received bytes from either
 * source go to showBytes(), which settles the phase. From then on m_phase decides the size in
 * drawnSize() and the drawing in paintEvent(). The bytes have to be stored in m_image or m_svg
 * before setPhase() is called, because it computes the height from them right away.
 */
#include "components/image_view.h"

#include "components/pxu_components.h"
#include "core/pxu_props.h"
#include "utils/svg_sanitizer.h"
#include "widgets/pxu_host.h"
#include "widgets/zel_pxu_circular_loader.h"

#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>

namespace pxu {

namespace {
constexpr int kBoxHeight = 48;

// A "data:" value: media type and base64 data; none for an address.
struct Base64Source
{
    QString mediaType;
    QString data;
};

std::optional<Base64Source> base64Source(const QString &value)
{
    if (!value.startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    // A value without a comma yields no source, so the constructor goes on to treat it as an
    // address.
    if (comma < 0)
        return std::nullopt;
    // For "data:image/png;base64,AAAA" the comma is at 21, so this takes the 16 characters
    // "image/png;base64", and the cut at the semicolon leaves "image/png".
    QString type = value.mid(5, comma - 5);
    const qsizetype semi = type.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        type = type.left(semi);
    return Base64Source{type.trimmed(), value.mid(comma + 1)};
}

void drawFrameIcon(QPainter &p, const QRect &r, bool broken)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 2));
    p.setBrush(Qt::NoBrush);
    const QRect icon(r.center().x() - 12, r.center().y() - 10, 24, 20);
    p.drawRoundedRect(icon, 3, 3);
    if (broken) {
        p.drawLine(icon.topLeft() + QPoint(4, 4), icon.bottomRight() - QPoint(4, 4));
    } else {
        p.drawEllipse(QPoint(icon.left() + 7, icon.top() + 7), 2, 2);
        p.drawPolyline(
            QPolygon({icon.bottomLeft() + QPoint(3, -3), icon.bottomLeft() + QPoint(10, -10),
                      icon.bottomRight() + QPoint(-3, -3)}));
    }
}
} // namespace

PxuImageView::PxuImageView(const QString &value, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pxu_image"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (value.isEmpty()) {
        setPhase(Phase::placeholder);
        return;
    }
    if (const auto source = base64Source(value)) {
        // The abort option makes bad characters an error; by default Qt skips them and would
        // return damaged bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            source->data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Malformed inline data throws out of the constructor, and so out of build(), while a
        // failed download ends in the error phase. Callers have to be ready for the exception.
        if (!decoded)
            throw std::runtime_error("FormatException: Invalid character (at character " +
                                     std::to_string(int(decoded.decodingStatus)) +
                                     ") in base64 data");
        showBytes(decoded.decoded, source->mediaType.contains(QLatin1String("svg")));
        return;
    }
    const QUrl url(value);
    // Only the path is tested, in lower case, so "A.SVG" and "a.svg?v=2" both count as drawings.
    const bool svg = url.path().toLower().endsWith(QLatin1String(".svg"));
    // A drawing shows the placeholder while it loads; a picture its progress.
    setPhase(svg ? Phase::placeholder : Phase::loading);
    // The download can outlive the widget. The QPointer turns null when the widget is destroyed,
    // and both callbacks check it first.
    QPointer<PxuImageView> self(this);
    PxuHost::fetchImage(
        url, this,
        [self, svg](std::optional<QByteArray> bytes) {
            if (!self)
                return;
            if (!bytes)
                self->setPhase(Phase::error);
            else
                self->showBytes(*bytes, svg);
        },
        [self, svg](qint64 received, qint64 total) {
            if (self && !svg)
                self->setProgress(received, total);
        });
}

PxuImageView::~PxuImageView() = default;

void PxuImageView::showBytes(const QByteArray &bytes, bool svg)
{
    // The limit applies to inline data as well as to downloads, and is checked before any parsing.
    if (bytes.size() > PxuHost::kMaxImageBytes) {
        setPhase(Phase::error);
        return;
    }
    if (svg) {
        const QByteArray clean = sanitizeSvg(bytes);
        auto renderer = std::make_unique<QSvgRenderer>(clean);
        // Empty output from sanitizeSvg() and a drawing that does not parse both end in the error
        // phase. m_svg is set only after this test, because drawnSize() and paintEvent() use it
        // without a null check.
        if (clean.isEmpty() || !renderer->isValid()) {
            setPhase(Phase::error);
            return;
        }
        m_svg = std::move(renderer);
        setPhase(Phase::svg);
        return;
    }
    m_image = QImage::fromData(bytes);
    setPhase(m_image.isNull() ? Phase::error : Phase::raster);
}

std::optional<double> PxuImageView::loadedFraction() const
{
    if (m_phase != Phase::loading || m_total <= 0)
        return std::nullopt;
    // 300 of 1200 bytes gives 0.25. The clamp covers a server that sends more than it announced.
    return std::clamp(double(m_received) / double(m_total), 0.0, 1.0);
}

bool PxuImageView::spinnerShown() const
{
    return m_spinner && !m_spinner->isHidden();
}

void PxuImageView::setProgress(qint64 received, qint64 total)
{
    // Progress that arrives after the picture is shown or has failed is ignored.
    if (m_phase != Phase::loading)
        return;
    m_received = std::max<qint64>(0, received);
    // -1 marks an unknown total. loadedFraction() then returns nothing, and the spinner shows
    // instead of the ring.
    m_total = total > 0 ? total : -1;
    if (m_spinner)
        m_spinner->setVisible(!loadedFraction());
    update();
}

void PxuImageView::setPhase(Phase phase)
{
    m_phase = phase;
    // The spinner is made at the first loading phase and then reused, so the other phases have to
    // hide it.
    if (phase == Phase::loading && !m_spinner) {
        m_spinner = new ZelPxuCircularLoader(12, this);
        m_spinner->show();
    }
    if (m_spinner) {
        m_spinner->setVisible(phase == Phase::loading && !loadedFraction());
        m_spinner->move((width() - m_spinner->width()) / 2, (kBoxHeight - m_spinner->height()) / 2);
    }
    updateGeometry();
    // A width of 0 has no usable height, so 300 stands in for it. resizeEvent() corrects the
    // height once the width changes.
    setFixedHeight(heightForWidth(width() > 0 ? width() : 300));
    update();
}

QSize PxuImageView::drawnSize(int width) const
{
    QSize natural;
    if (m_phase == Phase::raster)
        natural = m_image.size();
    else if (m_phase == Phase::svg)
        natural = m_svg->defaultSize().isValid() ? m_svg->defaultSize() : QSize(48, 48);
    else
        return {width, kBoxHeight};
    // Pictures are shrunk to fit but not enlarged: 1200 by 600 at width 300 becomes 300 by 150.
    // The huge height bound leaves the width as the only limit.
    if (natural.width() > width && width > 0)
        natural = natural.scaled(width, int(1e6), Qt::KeepAspectRatio);
    return natural;
}

int PxuImageView::heightForWidth(int width) const
{
    return drawnSize(width).height();
}

QSize PxuImageView::sizeHint() const
{
    return {width() > 0 ? width() : 300, heightForWidth(width() > 0 ? width() : 300)};
}

void PxuImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // setFixedHeight() can cause another resize event. The comparison ends that chain, since the
    // height already matches the second time.
    if (height() != heightForWidth(width()))
        setFixedHeight(heightForWidth(width()));
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (kBoxHeight - m_spinner->height()) / 2);
}

void PxuImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSize s = drawnSize(width());
    // Centred across the width and aligned to the top: a drawing 100 wide in a widget 300 wide
    // starts at x = 100.
    const QRect target(QPoint((width() - s.width()) / 2, 0), s);
    switch (m_phase) {
    case Phase::placeholder:
        drawFrameIcon(p, rect(), false);
        break;
    case Phase::error:
        drawFrameIcon(p, rect(), true);
        break;
    case Phase::loading:
        if (const std::optional<double> fraction = loadedFraction()) {
            // A ring of the spinner's size, filled clockwise from the top.
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF ring(width() / 2.0 - 12, kBoxHeight / 2.0 - 12, 24, 24);
            QColor track = palette().color(QPalette::Mid);
            p.setPen(QPen(track, 3));
            p.drawEllipse(ring);
            p.setPen(QPen(palette().color(QPalette::Highlight), 3, Qt::SolidLine, Qt::RoundCap));
            // QPainter measures angles in sixteenths of a degree, counterclockwise from three
            // o'clock. 90 * 16 is therefore the top and a negative span runs clockwise: 0.25 gives
            // -1440, a quarter turn.
            p.drawArc(ring, 90 * 16, -int(*fraction * 360 * 16));
        }
        break;
    case Phase::raster:
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_image);
        break;
    case Phase::svg:
        m_svg->render(&p, target);
        break;
    }
}

namespace {
class ImageBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readImageProps(map); }
    QWidget *build(ZelPxuState &, const ZelPxuParent &,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        // State and parent are unused, since a picture has no value to write back.
        return new PxuImageView(static_cast<const ImageProps &>(*base).value);
    }
};
} // namespace

std::unique_ptr<PxuWidgetBuilder> makeImageBuilder()
{
    return std::make_unique<ImageBuilder>();
}

} // namespace pxu
