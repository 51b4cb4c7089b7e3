/*
 * Shows BBCode as read-only rich text in a browser widget that is always as tall as its content.
 * The constructor turns the text into HTML and gives it to a PxuTextDocument, whose layout asks
 * loadResource for each image. That call answers at once, with a decoded "data:" picture or a
 * blank one, and may start a fetch. When the bytes arrive, addImage stores the picture and emits
 * resourceArrived, and the widget measures its height again in fitHeight.
 */
#include "components/bbcode_widget.h"

#include "components/pxu_components.h"
#include "core/pxu_props.h"
#include "utils/bbcode_to_html.h"
#include "widgets/pxu_host.h"
#include "widgets/zel_pxu_state.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace pxu {

PxuTextDocument::PxuTextDocument(QObject *parent)
    : QTextDocument(parent)
{}

QVariant PxuTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    // Qt's image handler reads the file an <img> names by itself when no
    // resource comes back: every image gets one, an empty picture until (and
    // unless) its bytes arrive.
    static const QImage blank = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        return i;
    }();
    const QString address = name.toString();
    // In "data:image/png;base64," followed by the bytes, the comma ends the header. A header
    // without ";base64" gives the blank picture, and so does a single invalid character in the
    // data.
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = address.indexOf(QLatin1Char(','));
        if (comma < 0 || !address.left(comma).contains(QLatin1String(";base64")))
            return blank;
        const auto decoded = QByteArray::fromBase64Encoding(
            address.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The limit applies to the decoded bytes, as it does for fetched images.
        if (!decoded || decoded.decoded.size() > PxuHost::kMaxImageBytes)
            return blank;
        const QImage image = QImage::fromData(decoded.decoded);
        return image.isNull() ? blank : image;
    }
    // Each address is requested at most once per document. Later layouts get the blank picture
    // until addImage has stored the real one, and a failed fetch is not repeated.
    if (m_requested.contains(address) || !PxuHost::isLoadableAddress(name))
        return blank;
    m_requested.insert(address);
    // The fetch may answer after the document is gone; the pointer is null by then, and each step
    // checks it.
    QPointer<PxuTextDocument> self(this);
    // Asked while the document lays itself out: the request starts, and its
    // answer lands, on a later turn of the event loop.
    QTimer::singleShot(0, this, [self, name] {
        if (!self)
            return;
        PxuHost::fetchImage(name, self, [self, name](std::optional<QByteArray> bytes) {
            if (!self || !bytes || bytes->size() > PxuHost::kMaxImageBytes)
                return;
            QTimer::singleShot(0, self, [self, name, bytes] {
                if (self)
                    self->addImage(name, *bytes);
            });
        });
    });
    return blank;
}

void PxuTextDocument::addImage(const QUrl &name, const QByteArray &bytes)
{
    {
        const QImage image = QImage::fromData(bytes);
        // Bytes that are no image leave the blank picture in place and emit nothing.
        if (image.isNull())
            return;
        addResource(QTextDocument::ImageResource, name, image);
        // The picture rarely has the size of the 1 x 1 blank, so the whole text is laid out again.
        // This comes before the signal, because fitHeight measures the document when it receives
        // it.
        markContentsDirty(0, characterCount());
        Q_EMIT resourceArrived();
    }
}

namespace {
// Qt's rich text reads pixel font sizes only as whole numbers: "14.0px" is
// written "14px" for it (rounded).
QString forQtRichText(const QString &html)
{
    static const QRegularExpression size(QStringLiteral(R"(font-size:(\d+(?:\.\d+)?)px)"));
    QString out;
    qsizetype last = 0;
    auto it = size.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(html).mid(last, m.capturedStart() - last);
        // Turns "font-size:13.6px" into "font-size:14px". The text between two matches is copied
        // unchanged, with last marking where the previous match ended.
        out += QStringLiteral("font-size:%1px").arg(qRound(m.captured(1).toDouble()));
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}
} // namespace

BbcodeWidget::BbcodeWidget(const QString &text, QWidget *parent)
    : QTextBrowser(parent)
    , m_document(new PxuTextDocument(this))
{
    setObjectName(QStringLiteral("pxu_bbcode"));
    setDocument(m_document);
    // With link opening off, the browser does not navigate by itself but still emits
    // anchorClicked, which leads to handleLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QFont base = font();
    base.setPixelSize(24);
    m_document->setDefaultFont(base);
    m_document->setDocumentMargin(0);
    m_document->setHtml(forQtRichText(bbCodeToHtml(text)));
    // The height is fixed by the content and depends on the width, so a layout has to ask
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QTextBrowser::anchorClicked, this,
            [](const QUrl &url) { handleLink(url.toString()); });
    // Connecting after setHtml misses nothing, since fetched images arrive only on a later turn of
    // the event loop.
    connect(m_document, &PxuTextDocument::resourceArrived, this, &BbcodeWidget::fitHeight);
    fitHeight();
}

bool BbcodeWidget::handleLink(const QString &address)
{
    if (address.startsWith(QLatin1String("iurl:"))) {
        pxuLog(QStringLiteral("LabelBuilder tap iurl: ") + address.mid(5));
        return false;
    }
    return PxuHost::openUrl(address);
}

// QTextBrowser's own version would read local files; resources come from PxuTextDocument alone.
QVariant BbcodeWidget::loadResource(int, const QUrl &)
{
    return {};
}

int BbcodeWidget::heightForWidth(int width) const
{
    // Measured on the document itself: a clone would be a plain document,
    // which reads local files for its images.
    const qreal old = m_document->textWidth();
    m_document->setTextWidth(width);
    // Rounded up so that the last line is not cut: 40.2 becomes 41.
    const int h = int(std::ceil(m_document->size().height()));
    m_document->setTextWidth(old);
    return h;
}

QSize BbcodeWidget::sizeHint() const
{
    // Before the widget has a width, 300 stands in for it, here and in fitHeight.
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

QSize BbcodeWidget::minimumSizeHint() const
{
    // The width may shrink to nothing, but the full height is needed because the scroll bars are
    // off.
    return {0, sizeHint().height()};
}

void BbcodeWidget::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void BbcodeWidget::fitHeight()
{
    m_document->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 300);
    const int h = int(std::ceil(m_document->size().height()));
    // setFixedHeight leads to resizeEvent and back to this method; the round ends once the height
    // already fits.
    if (h != height())
        setFixedHeight(h);
}

namespace {
class LabelBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readLabelProps(map); }
    QWidget *build(ZelPxuState &, const ZelPxuParent &,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        // The cast is unchecked, so base must come from this builder's props().
        const auto &p = static_cast<const LabelProps &>(*base);
        if (p.value.isEmpty())
            return PxuBuilder::emptyBox();
        return new BbcodeWidget(p.value);
    }
};
} // namespace

std::unique_ptr<PxuWidgetBuilder> makeLabelBuilder()
{
    return std::make_unique<LabelBuilder>();
}

} // namespace pxu
