/*
 * Draws a paged release note and moves through it by button, drag or arrow key. Page changes go
 * through the pager's goTo(), which sets the new index, starts the slide and emits pageChanged;
 * the view's onPage() then brings the dots, the captions and the Skip button into line and reports
 * the page to its owner. The main button advances until the last page and closes the note there.
 * The view never closes itself: it only calls the callback it was given.
 */
#include "screens/settings/whats_new_view.h"

#include "app_localizations.h"
#include "screens/settings/whats_new_art_view.h"
#include "theme/zel_media_query.h"
#include "zel_localization_scope.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zel {

namespace {
// The height is also the width of a narrow dot, which makes it a circle; the current dot widens to
// kDotWide.
constexpr int kDotHeight = 8;
constexpr int kDotWide = 20;
constexpr int kDotGap = 8;

// One page: the art (0.45 of the height, at most 240, only from 64), the
// title and the body; it scrolls when it does not fit.
class PageBody : public QScrollArea
{
public:
    PageBody(WhatsNewArtView *art, QLabel *title, QLabel *body)
        : m_art(art)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(24, 8, 24, 8);
        column->setSpacing(12);
        column->addWidget(art);
        column->addWidget(title);
        column->addWidget(body);
        // The stretch takes the spare height, so a short page keeps its content at the top.
        column->addStretch(1);
        setWidget(inner);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // A 400-pixel page gives 180 and a 600-pixel one is held at 240. At 142 the result is 63,
        // below the limit, and the art gives its room to the text.
        const int h = std::clamp(int(height() * 0.45), 0, 240);
        m_art->setFixedHeight(h);
        m_art->setVisible(h >= 64);
    }

private:
    WhatsNewArtView *m_art;
};
} // namespace

WhatsNewDots::WhatsNewDots(int count, QWidget *parent)
    : ZelWidget(parent)
    , m_count(count)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("whatsNewDots"));
    m_anim->setDuration(200);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WhatsNewDots::sizeHint() const
{
    // One wide dot plus a narrow dot and a gap for each other page: three pages need 20 + 2 * 16 =
    // 52 pixels. The size policy is fixed, so this is the size the layout gives.
    return {kDotWide + (m_count - 1) * (kDotHeight + kDotGap), kDotHeight};
}

void WhatsNewDots::setCurrent(int index, bool animate)
{
    // Choosing the current page again must not restart the animation.
    if (index == m_current)
        return;
    m_previous = m_current;
    m_current = index;
    // Stopped before m_t is set, as a tick of a running animation would overwrite the value, above
    // all the final 1 of the unanimated case.
    m_anim->stop();
    if (animate) {
        m_t = 0;
        m_anim->start();
    } else {
        m_t = 1;
    }
    update();
}

void WhatsNewDots::paintEvent(QPaintEvent *)
{
    const ZelColors &c = zel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double x = 0;
    for (int i = 0; i < m_count; ++i) {
        double grow = 0; // 0 = narrow, 1 = wide
        if (i == m_current)
            grow = m_t;
        else if (i == m_previous)
            grow = 1 - m_t;
        // With m_t at 0.25 the new dot is 8 + 12 * 0.25 = 11 wide and the old one 17. The two
        // always add up to 28, so the dots after them stay still and the row keeps the width of
        // sizeHint().
        const double w = kDotHeight + (kDotWide - kDotHeight) * grow;
        const QColor from = c.surfaceMuted.q();
        const QColor to = c.primary.solid.q();
        // The colour follows the same progress as the width, alpha included, so both reach their
        // end together.
        const QColor mix = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * grow,
                                            from.greenF() + (to.greenF() - from.greenF()) * grow,
                                            from.blueF() + (to.blueF() - from.blueF()) * grow,
                                            from.alphaF() + (to.alphaF() - from.alphaF()) * grow);
        p.setBrush(mix);
        const QRectF r(x, 0, w, kDotHeight);
        // Positions are computed from the left; visualRect() mirrors them in a right-to-left
        // layout, which puts the first dot at the right edge.
        p.drawRoundedRect(QStyle::visualRect(layoutDirection(), rect(), r.toRect()),
                          kDotHeight / 2.0, kDotHeight / 2.0);
        x += w + kDotGap;
    }
}

WhatsNewPager::WhatsNewPager(QList<QWidget *> pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(std::move(pages))
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("whats_new_pages"));
    setFocusPolicy(Qt::StrongFocus);
    // The pages become children without a layout: place() alone sets their geometry, and they are
    // deleted with the pager.
    for (QWidget *page : m_pages)
        page->setParent(this);
    m_slide->setDuration(300);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        place();
    });
}

// Makes index the current page, held within the list, so callers may ask for one step past either
// end. Asking for the current page again emits nothing but still brings the offset back to it.
// pageChanged goes out when the slide starts, not when it ends, and current() already gives the
// new page by then.
void WhatsNewPager::goTo(int index, bool animate)
{
    index = std::clamp(index, 0, int(m_pages.size()) - 1);
    m_slide->stop();
    const bool changed = index != m_current;
    m_current = index;
    if (animate) {
        // Starts from the offset on screen rather than from the old index, so a change in
        // mid-slide does not jump: at 0.6 on the way to page 1, a return to page 0 slides from
        // 0.6.
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(double(index));
        m_slide->start();
    } else {
        m_offset = index;
        place();
    }
    if (changed)
        Q_EMIT pageChanged(index);
}

// Lays out the pages from the offset and the drag. In a 400-pixel pager at offset 0, page 1 stands
// at 400; a drag of 100 to the left puts page 0 at -100 and page 1 at 300. In a right-to-left
// layout the position is negated, so page 1 waits at -400.
void WhatsNewPager::place()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_pages.size(); ++i) {
        const double x = ((i - m_offset) * width()) - (rtl ? 0 : m_dragPx);
        const int left = rtl ? int(-x) : int(x);
        m_pages[i]->setGeometry(left, 0, width(), height());
        // At rest only the current page is visible, and at offset 0.5 both neighbours are. During
        // a drag the offset stays whole, so the distance test alone would keep the incoming page
        // hidden.
        m_pages[i]->setVisible(std::abs(i - m_offset) < 1.0 || m_dragPx != 0);
    }
}

void WhatsNewPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void WhatsNewPager::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->position().x();
    m_dragPx = 0;
}

void WhatsNewPager::mouseMoveEvent(QMouseEvent *event)
{
    // Without a recorded press there is no start point to measure from.
    if (!m_pressX)
        return;
    m_dragPx = *m_pressX - event->position().x();
    place();
}

void WhatsNewPager::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressX)
        return;
    // Brought to one sense: positive means towards the next page in both layout directions.
    const double drag = layoutDirection() == Qt::RightToLeft ? -m_dragPx : m_dragPx;
    m_pressX.reset();
    // Cleared before the pages are placed again, otherwise they would stay shifted by the drag. In
    // a 400-pixel pager the page turns only beyond 100 pixels.
    m_dragPx = 0;
    // A swipe of a quarter width turns the page.
    if (drag > width() / 4.0)
        goTo(m_current + 1, true);
    else if (drag < -width() / 4.0)
        goTo(m_current - 1, true);
    else
        place();
}

void WhatsNewPager::keyPressEvent(QKeyEvent *event)
{
    // The arrows follow the reading direction: Left leads forward in a right-to-left layout. Other
    // keys go to the base class, which lets the parent have them.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Right)
        goTo(m_current + (rtl ? -1 : 1), true);
    else if (event->key() == Qt::Key_Left)
        goTo(m_current + (rtl ? 1 : -1), true);
    else
        QWidget::keyPressEvent(event);
}

WhatsNewView::WhatsNewView(ReleaseNote note, std::function<void(int)> onPageShown,
                           std::function<void(WhatsNewCloseAction)> onClose, QWidget *parent)
    : ZelWidget(parent)
    , m_note(std::move(note))
    , m_onPageShown(std::move(onPageShown))
    , m_onClose(std::move(onClose))
    , m_skip(new QPushButton)
    , m_skipFade(new QGraphicsOpacityEffect(m_skip))
    , m_next(new QPushButton)
{
    setObjectName(QStringLiteral("WhatsNewView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 0, 8, 0);
    bar->addStretch(1);
    m_skip->setObjectName(QStringLiteral("whats_new_skip"));
    m_skip->setProperty("zelFlat", true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skipFade->setOpacity(1.0);
    m_skip->setGraphicsEffect(m_skipFade);
    QSizePolicy keep = m_skip->sizePolicy();
    // Keeps the button's place in the bar while it is hidden on the last page.
    keep.setRetainSizeWhenHidden(true);
    m_skip->setSizePolicy(keep);
    connect(m_skip, &QPushButton::clicked, this, [this] {
        // Gone on the last page: no tap counts there.
        if (m_pager->current() == int(m_note.pages.size()) - 1)
            return;
        if (m_onClose)
            m_onClose(WhatsNewCloseAction::skip);
    });
    bar->addWidget(m_skip);
    auto *barHost = new QWidget;
    barHost->setFixedHeight(56);
    barHost->setLayout(bar);
    column->addWidget(barHost);

    QList<QWidget *> pages;
    for (int i = 0; i < m_note.pages.size(); ++i)
        pages << buildPage(m_note.pages[i], i);
    // Built after the pages, whose order here is also the order of m_titles and m_bodies.
    m_pager = new WhatsNewPager(pages);
    m_pager->setMinimumHeight(160);
    column->addWidget(m_pager, 1);
    connect(m_pager, &WhatsNewPager::pageChanged, this, &WhatsNewView::onPage);

    m_dots = new WhatsNewDots(int(m_note.pages.size()));
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    m_next->setObjectName(QStringLiteral("whats_new_next"));
    m_next->setProperty("zelFilled", true);
    m_next->setMinimumHeight(48);
    m_next->setCursor(Qt::PointingHandCursor);
    connect(m_next, &QPushButton::clicked, this, &WhatsNewView::onMain);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 0, 24, 0);
    buttonRow->addWidget(m_next);
    column->addLayout(buttonRow);

    // Needs the pager and the dots, as it writes to both; the labels and buttons have no text
    // until this call.
    retranslate();
    // The first page counts as shown from the start.
    if (m_onPageShown)
        m_onPageShown(0);
}

bool WhatsNewView::reduceMotion() const
{
    // Asked again at each use, so a changed setting applies from the next page change.
    return ZelPlatformSettings::instance().disableAnimations();
}

QWidget *WhatsNewView::buildPage(const WhatsNewPage &page, int index)
{
    Q_UNUSED(index)
    auto *art = new WhatsNewArtView(page.art, page.icon);
    auto *title = zelMakeLabel(QString());
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    title->setProperty("zelHeading", true);
    title->setAccessibleDescription(QStringLiteral("heading"));
    auto *body = zelMakeLabel(QString());
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    // The labels start empty and are kept by page index, so that retranslate() and applyTheme()
    // can reach them later.
    m_titles << title;
    m_bodies << body;
    auto *view = new PageBody(art, title, body);
    view->setObjectName(QStringLiteral("whatsNewPage"));
    return view;
}

// Sets every text anew. It serves page changes as well as language changes, since the main
// button's caption and the dots' accessible name depend on the current page.
void WhatsNewView::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_skip->setText(l10n.whatsNewSkip());
    const int count = int(m_note.pages.size());
    const int current = m_pager ? m_pager->current() : 0;
    m_next->setText(current == count - 1 ? l10n.whatsNewDone() : l10n.whatsNewNext());
    for (int i = 0; i < count; ++i) {
        const WhatsNewPage &page = m_note.pages[i];
        // The note holds pointers to member functions of the catalogue rather than strings, so
        // calling them here gives the text in the present language.
        m_titles[i]->setText((l10n.*page.title)());
        m_bodies[i]->setText((l10n.*page.body)());
        // Spoken positions count from 1: index 0 of three pages is named with 1 and 3.
        m_pager->page(i)->setAccessibleName(l10n.whatsNewPageOf(i + 1, count));
    }
    m_dots->setAccessibleName(l10n.whatsNewPageOf(current + 1, count));
}

void WhatsNewView::applyTheme()
{
    const ZelTextTheme &t = zelText();
    const ZelColors &c = zel();
    for (QLabel *title : std::as_const(m_titles))
        zelStyleLabel(title, t.headlineSmall.withWeight(600), c.textStrong);
    for (QLabel *body : std::as_const(m_bodies))
        zelStyleLabel(body, t.bodyLarge.withHeight(1.5), c.textSecondary);
}

double WhatsNewView::skipOpacity() const
{
    // isHidden() tells only of the button's own hiding, so a view that is not on screen yet still
    // reports the effect's opacity.
    return m_skip->isHidden() ? 0.0 : m_skipFade->opacity();
}

void WhatsNewView::onPage(int index)
{
    const int count = int(m_note.pages.size());
    const bool last = index == count - 1;
    const bool animate = !reduceMotion();
    m_dots->setCurrent(index, animate);
    retranslate();
    // The skip button fades out on the last page and comes back before it.
    if (m_fade)
        m_fade->stop();
    // Applies at once, so the mouse cannot press Skip while it is still fading out.
    m_skip->setAttribute(Qt::WA_TransparentForMouseEvents, last);
    const double target = last ? 0.0 : 1.0;
    // Between pages where Skip is fully shown there is nothing to do. Of three pages, 0 to 1 skips
    // this block, 1 to 2 fades out and 2 to 1 fades in; the opacity test also catches a fade that
    // was cut short.
    if (last || m_skip->isHidden() || m_skipFade->opacity() < 1.0) {
        // Shown before the fade in, as the opacity of a hidden button has no visible effect.
        if (!last)
            m_skip->show();
        if (!animate) {
            m_skipFade->setOpacity(target);
            m_skip->setVisible(!last);
        } else {
            if (!m_fade) {
                m_fade = new QVariantAnimation(this);
                m_fade->setDuration(200);
                connect(m_fade, &QVariantAnimation::valueChanged, this,
                        [this](const QVariant &v) { m_skipFade->setOpacity(v.toDouble()); });
            }
            // The handler holds the value of last from its own page change. An older one left
            // connected would run too and could hide the button again after a fade in.
            disconnect(m_fade, &QVariantAnimation::finished, this, nullptr);
            connect(m_fade, &QVariantAnimation::finished, this, [this, last] {
                // Out of the accessibility tree once it is gone.
                m_skip->setVisible(!last);
            });
            // A reversed fade goes on from where it stands, for instance from 0.4 back up to 1.
            m_fade->setStartValue(m_skipFade->opacity());
            m_fade->setEndValue(target);
            m_fade->start();
        }
    }
    if (m_onPageShown)
        m_onPageShown(index);
}

void WhatsNewView::onMain()
{
    const int count = int(m_note.pages.size());
    // A note with a single page is on its last page from the start, so the first press closes it
    // as done.
    if (m_pager->current() >= count - 1) {
        if (m_onClose)
            m_onClose(WhatsNewCloseAction::done);
        return;
    }
    m_pager->goTo(m_pager->current() + 1, !reduceMotion());
}

} // namespace zel
