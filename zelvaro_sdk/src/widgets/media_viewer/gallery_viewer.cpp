/*
 * Shows attachments one at a time over a whole window, with a title and buttons floating above the
 * page. The current index is the central state: buttons, arrow keys and drags end in goTo, where
 * showPage swaps the visible page and layoutChrome places the controls. A page reports its zoom
 * through a callback, and that flag blocks paging while it is set. The viewer only asks to be
 * closed; GalleryViewerPage, which covers the window, then fades out and deletes itself.
 */
#include "widgets/media_viewer/gallery_viewer.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/app_settings.h"
#include "core/zelvaro_sdk.h"
#include "theme/zel_theme.h"
#include "utils/detached.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/platform_share.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zel {

namespace {
// The radius of 22 in the style sheet is half of this, which makes the buttons round; change both
// together.
constexpr int kButton = 44;
constexpr int kTop = 12;
constexpr int kSwipePx = 80;

QToolButton *roundButton(const char *icon, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setFixedSize(kButton, kButton);
    b->setIconSize(QSize(22, 22));
    b->setIcon(QIcon(QPixmap::fromImage(
        ZelIconAssets::render(zelIconPath(icon), 22, Qt::white, parent->devicePixelRatioF()))));
    b->setCursor(Qt::PointingHandCursor);
    // Keeps the keyboard focus on the gallery when a button is clicked, so the arrow keys still
    // reach its keyPressEvent first.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,110); border: none; "
                                    "border-radius: 22px; } QToolButton:hover { background: "
                                    "rgba(255,255,255,40); }"));
    return b;
}

// The dark theme of the application's settings (the design's dark theme
// until the settings are given).
ZelThemeData darkTheme()
{
    const ZelvaroSdk &sdk = ZelvaroSdk::instance();
    if (sdk.hasAppSettings() && !sdk.appSettings().darkTheme.dark)
        return ZelTheme::light();
    return ZelTheme::dark();
}
} // namespace

// The index is forced into the list: 9 with five attachments opens index 4, and an empty list
// gives 0. m_pages gets one null slot per attachment, so a slot's number is the attachment's
// index.
GalleryViewer::GalleryViewer(QList<Attachment> attachments, int initialIndex, QWidget *parent)
    : ZelWidget(parent)
    , m_attachments(std::move(attachments))
    , m_currentIndex(std::clamp(initialIndex, 0, std::max(0, int(m_attachments.size()) - 1)))
    , m_pages(size_t(m_attachments.size()))
{
    setObjectName(QStringLiteral("GalleryViewer"));
    setFocusPolicy(Qt::StrongFocus);
    m_titleBox = new QWidget(this);
    m_titleBox->setObjectName(QStringLiteral("galleryTitleBox"));
    m_titleBox->setAttribute(Qt::WA_StyledBackground);
    m_titleBox->setStyleSheet(
        QStringLiteral("#galleryTitleBox { background: rgba(0,0,0,140); border-radius: 12px; }"));
    auto *box = new QVBoxLayout(m_titleBox);
    box->setContentsMargins(14, 6, 14, 6);
    box->setSpacing(0);
    m_title = zelMakeLabel({}, m_titleBox);
    m_title->setObjectName(QStringLiteral("galleryTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_position = zelMakeLabel({}, m_titleBox);
    m_position->setObjectName(QStringLiteral("galleryPosition"));
    m_position->setAlignment(Qt::AlignHCenter);
    box->addWidget(m_title);
    box->addWidget(m_position);
    m_close = roundButton("interface__close.svg", QStringLiteral("galleryClose"), this);
    m_share = roundButton("communication__share_1.svg", QStringLiteral("galleryShare"), this);
    m_previous = roundButton("arrow__arrow_left_2.svg", QStringLiteral("galleryPrevious"), this);
    m_next = roundButton("arrow__arrow_right_2.svg", QStringLiteral("galleryNext"), this);
    connect(m_close, &QToolButton::clicked, this, [this] { close(); });
    connect(m_share, &QToolButton::clicked, this, [this] { share(); });
    connect(m_previous, &QToolButton::clicked, this, [this] { goTo(m_currentIndex - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { goTo(m_currentIndex + 1); });
    // Must follow the creation of the labels and buttons, which layoutChrome uses without null
    // checks.
    showPage();
    retranslate();
}

FileViewer *GalleryViewer::currentPage() const
{
    return pageAt(m_currentIndex);
}

FileViewer *GalleryViewer::pageAt(int index) const
{
    // Null outside the list as well as for a page not built or already dropped. The negative test
    // precedes the cast, which would turn -1 into a huge number.
    return index >= 0 && size_t(index) < m_pages.size() ? m_pages[size_t(index)].data() : nullptr;
}

int GalleryViewer::builtPageCount() const
{
    return int(std::count_if(m_pages.begin(), m_pages.end(), [](const auto &p) { return !!p; }));
}

bool GalleryViewer::goTo(int index)
{
    // The arrow buttons, keys and drags pass a neighbour's index unchecked and rely on this test
    // at both ends.
    if (!canPage() || index < 0 || index >= m_attachments.size() || index == m_currentIndex)
        return false;
    m_currentIndex = index;
    showPage();
    retranslate();
    Q_EMIT currentIndexChanged(index);
    return true;
}

void GalleryViewer::onZoomChanged(bool zoomed)
{
    // An image reports on each step of a pan or zoom; repeats stop here, and the arrows are
    // updated just when the flag flips.
    if (zoomed == m_zoomed)
        return;
    m_zoomed = zoomed;
    layoutChrome();
}

void GalleryViewer::showPage()
{
    if (m_attachments.isEmpty())
        return;
    // Neighbours already built are kept hidden, but none is built ahead, so at most three pages
    // exist. Going from index 2 to 3 hides page 2 and deletes page 1, which is then two away.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        QPointer<FileViewer> &page = m_pages[i];
        const int distance = std::abs(int(i) - m_currentIndex);
        if (page && distance > 1) {
            // Far pages go, with their downloads and decoded pictures.
            delete page.data();
            page = nullptr;
        } else if (page) {
            page->hide();
        }
    }
    QPointer<FileViewer> &current = m_pages[size_t(m_currentIndex)];
    if (!current) {
        // The callback may fire when another page is current or the gallery is gone, so it carries
        // a QPointer and the page's own index. A hidden page thus cannot lock paging.
        QPointer<GalleryViewer> self(this);
        const int index = m_currentIndex;
        current = new FileViewer(
            m_attachments.at(index),
            [self, index](bool zoomed) {
                if (self && self->m_currentIndex == index)
                    self->onZoomChanged(zoomed);
            },
            this);
    }
    m_zoomed = false;
    current->show();
    current->lower();
    layoutChrome();
}

void GalleryViewer::layoutChrome()
{
    if (FileViewer *page = currentPage())
        page->setGeometry(rect());
    m_close->move(16, kTop);
    m_share->move(width() - 16 - kButton, kTop);
    // Leaves a button, its margin of 16 and a gap of 12 on both sides: a width of 400 gives 400 -
    // 144 = 256, 1000 is capped at 480, and below 144 the result is 0.
    const int boxWidth = std::max(0, std::min(width() - 2 * (16 + kButton + 12), 480));
    m_titleBox->setFixedWidth(boxWidth);
    m_titleBox->adjustSize();
    m_titleBox->move((width() - boxWidth) / 2, kTop);
    const int middle = (height() - kButton) / 2;
    m_previous->move(16, middle);
    m_next->move(width() - 16 - kButton, middle);
    m_previous->setVisible(canPage() && m_currentIndex > 0);
    m_next->setVisible(canPage() && m_currentIndex < m_attachments.size() - 1);
    for (QWidget *w : {static_cast<QWidget *>(m_titleBox), static_cast<QWidget *>(m_close),
                       static_cast<QWidget *>(m_share), static_cast<QWidget *>(m_previous),
                       static_cast<QWidget *>(m_next)})
        w->raise();
    // Elided to the box, on one line.
    if (!m_attachments.isEmpty()) {
        // Starts from the attachment's full title, not the label's text, so a wider window brings
        // cut words back. The 28 is the box's two side margins of 14.
        const QString title = m_attachments.at(m_currentIndex).title;
        m_title->setText(
            m_title->fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, boxWidth - 28)));
        m_title->setVisible(!title.isEmpty());
    }
}

QString GalleryViewer::shareText() const
{
    if (m_attachments.isEmpty())
        return {};
    const Attachment &a = m_attachments.at(m_currentIndex);
    return a.title + QStringLiteral(": ") + a.url();
}

void GalleryViewer::share()
{
    ZelAnalytics::instance().track(
        ZelEvents::uiControl(QStringLiteral("file_viewer"), QStringLiteral("share")));
    detached(sharePlainText(shareText()), QStringLiteral("file_viewer_share"));
}

void GalleryViewer::close()
{
    ZelAnalytics::instance().track(
        ZelEvents::uiControl(QStringLiteral("file_viewer"), QStringLiteral("close")));
    Q_EMIT closeRequested();
}

void GalleryViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void GalleryViewer::resizeEvent(QResizeEvent *)
{
    layoutChrome();
}

void GalleryViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        // In a right-to-left layout the next page lies to the left, so Left adds 1 there. The key
        // is consumed even when goTo refuses.
        goTo(m_currentIndex + (layoutDirection() == Qt::RightToLeft ? 1 : -1));
        return;
    case Qt::Key_Right:
        goTo(m_currentIndex + (layoutDirection() == Qt::RightToLeft ? -1 : 1));
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        ZelWidget::keyPressEvent(event);
    }
}

void GalleryViewer::mousePressEvent(QMouseEvent *event)
{
    // A press arrives here when the page ignored it, as a fitted image does. A zoomed image keeps
    // it for panning, so m_dragFrom stays empty and the release does not page.
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->position();
}

void GalleryViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragFrom || event->button() != Qt::LeftButton)
        return;
    const double dx = event->position().x() - m_dragFrom->x();
    m_dragFrom.reset();
    if (std::abs(dx) < kSwipePx)
        return;
    // A drag to the left brings the next page.
    const int step = (dx < 0) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
    // With dx = -100, left to right, both sides of the comparison are true and step is 1; right to
    // left they differ and step is -1.
    goTo(m_currentIndex + step);
}

void GalleryViewer::applyTheme()
{
    // White is fixed because the page is black; the theme supplies the text styles. New fonts
    // change the box's height and the title's cut, hence the new layout.
    zelStyleLabel(m_title, zelText().titleSmall, ZelColor(0xFFFFFFFFu));
    zelStyleLabel(m_position, zelText().bodySmall, ZelColor(0xBEFFFFFFu));
    layoutChrome();
}

void GalleryViewer::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_close->setToolTip(t.commonClose());
    m_close->setAccessibleName(t.commonClose());
    m_share->setToolTip(t.commonShare());
    m_share->setAccessibleName(t.commonShare());
    m_position->setText(t.mediaPosition(m_currentIndex + 1, int(m_attachments.size())));
    layoutChrome();
}

// The page becomes a child of window, which must not be null: its event filter and rectangle are
// used here.
GalleryViewerPage::GalleryViewerPage(QList<Attachment> attachments, int initialIndex,
                                     QWidget *window)
    : ZelWidget(window)
{
    setObjectName(QStringLiteral("GalleryViewerPage"));
    m_scope = new ZelThemeScope(this, darkTheme());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = new GalleryViewer(std::move(attachments), initialIndex, this);
    layout->addWidget(m_viewer);
    connect(m_viewer, &GalleryViewer::closeRequested, this, &GalleryViewerPage::close);
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_opacity->setOpacity(v.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // One handler ends both fades, told apart by m_closing. Clearing the effect also deletes
        // it, so m_opacity must not be used again until close makes a new one.
        if (m_closing)
            deleteLater();
        else
            setGraphicsEffect(nullptr); // opaque from now on: no effect in the paint path
    });
    // Nothing here puts the page in a layout, so it follows the window's resize events to keep
    // covering it.
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    show();
    m_viewer->setFocus();
    if (ZelPlatformSettings::instance().disableAnimations()) {
        setGraphicsEffect(nullptr);
        return;
    }
    m_opacity->setOpacity(0);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(kEnterMs);
    m_fade->start();
}

void GalleryViewerPage::close()
{
    if (m_closing)
        return;
    m_closing = true;
    if (ZelPlatformSettings::instance().disableAnimations()) {
        hide();
        // Deferred because close is reached from a signal of m_viewer, a child that an immediate
        // delete would destroy in mid-emission.
        deleteLater();
        return;
    }
    m_fade->stop();
    // The fade in may have dropped its effect, so a new one is made. It comes before the new
    // animation values, because the valueChanged handler writes through m_opacity.
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(kExitMs);
    m_fade->start();
}

bool GalleryViewerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget *>(watched)->rect());
    return ZelWidget::eventFilter(watched, event);
}

} // namespace zel
