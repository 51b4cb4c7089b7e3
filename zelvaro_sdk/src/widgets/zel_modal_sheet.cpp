#include "zel_modal_sheet.h"

#include "zel_backdrop.h"
#include "zel_media_query.h"
#include "zel_theme_context.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace zel {

namespace {
constexpr int kRiseMs = 250;
constexpr int kHandleArea = 22;
constexpr double kSurfaceRadius = 20;
constexpr int kDialogInset = 20;
} // namespace

// The rising panel: the content in a column, under a drag handle when it
// draws the surface itself. Presses that no child takes start a drag.
class ZelSheetPanel : public QWidget
{
public:
    ZelSheetPanel(ZelModalSheet *sheet, QWidget *content, bool surface, bool dialog)
        : QWidget(sheet)
        , m_sheet(sheet)
        , m_surface(surface)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("ZelSheetPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, surface && !dialog ? kHandleArea : 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_surface)
            return;
        const ZelColors &c = ZelThemeContext::zel(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r(rect());
        if (m_dialog) {
            // A dialog: every corner rounded, nothing to drag.
            path.addRoundedRect(r, kSurfaceRadius, kSurfaceRadius);
            p.fillPath(path, c.surfaceRaised.q());
            return;
        }
        path.addRoundedRect(r.adjusted(0, 0, 0, kSurfaceRadius), kSurfaceRadius, kSurfaceRadius);
        p.fillPath(path, c.surfaceRaised.q());
        p.setPen(Qt::NoPen);
        p.setBrush(c.textDisabled.q());
        p.drawRoundedRect(QRectF((width() - 32) / 2.0, 9, 32, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressY = event->globalPosition().y();
        m_dragging = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        m_sheet->dragBy(int(event->globalPosition().y() - m_pressY));
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        m_sheet->dragEnd();
    }

private:
    ZelModalSheet *m_sheet;
    bool m_surface;
    bool m_dialog;
    bool m_dragging = false;
    double m_pressY = 0;
};

ZelModalSheet *ZelModalSheet::open(QWidget *context, QWidget *content, Options options)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) {
        delete content;
        return nullptr;
    }
    auto *sheet = new ZelModalSheet(window, content, options);
    // The sheet lies over the whole window, outside the page's theme scope.
    ZelThemeScope::adopt(sheet, context);
    return sheet;
}

ZelModalSheet::ZelModalSheet(QWidget *window, QWidget *content, Options options)
    : QWidget(window)
    , m_options(options)
    , m_content(content)
{
    setObjectName(QStringLiteral("ZelModalSheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new ZelSheetPanel(this, content, options.surface, options.centeredSize.isValid());
    window->installEventFilter(this);
    m_panel->installEventFilter(this);
    setGeometry(window->rect());

    const QRect rest = panelRect();
    if (ZelMediaQuery::animationsEnabled(this) && !options.centeredSize.isValid()) {
        m_offset = rest.height();
        m_rise = new QVariantAnimation(this);
        m_rise->setDuration(kRiseMs);
        m_rise->setEasingCurve(QEasingCurve::OutCubic);
        m_rise->setStartValue(m_offset);
        m_rise->setEndValue(0);
        connect(m_rise, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_offset = v.toInt();
            place();
        });
        m_rise->start();
    }
    place();
    show();
    raise();
    // Focus moves into the sheet, so the page's fields lose it and Escape
    // reaches us; it goes back where it was when the sheet closes.
    m_returnFocus = window->focusWidget();
    setFocus(Qt::OtherFocusReason);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusMoved(now); });
}

ZelModalSheet::~ZelModalSheet()
{
    // Gone with the window: whoever waits for the sheet still hears of it.
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
}

ZelModalSheet *ZelModalSheet::of(const QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<ZelModalSheet *>(w))
            return sheet;
    }
    return nullptr;
}

QList<ZelModalSheet *> ZelModalSheet::openSheets(const QWidget *window)
{
    QList<ZelModalSheet *> out;
    if (!window)
        return out;
    for (auto *sheet : window->findChildren<ZelModalSheet *>(Qt::FindDirectChildrenOnly)) {
        if (!sheet->isClosed())
            out << sheet;
    }
    return out;
}

bool ZelModalSheet::covers(const QWidget *view)
{
    if (!view)
        return false;
    const QList<ZelModalSheet *> sheets = openSheets(view->window());
    if (sheets.isEmpty())
        return false;
    // A view inside the top sheet is what the keys are for.
    return !sheets.last()->isAncestorOf(view);
}

QRect ZelModalSheet::panelRect() const
{
    if (m_options.centeredSize.isValid()) {
        const int w = std::min(m_options.centeredSize.width(), width() - 2 * kDialogInset);
        int wanted = m_options.centeredSize.height();
        if (wanted <= 0) {
            // As tall as the content is at that width.
            QLayout *layout = m_panel->layout();
            wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(std::max(0, w))
                                                 : layout->totalSizeHint().height();
        }
        const int h = std::min(wanted, height() - 2 * kDialogInset);
        return QRect((width() - w) / 2, (height() - h) / 2, std::max(0, w), std::max(0, h));
    }
    const int w = m_options.maxWidth > 0 ? std::min(m_options.maxWidth, width()) : width();
    const int maxHeight = std::max(0, height() - m_options.topGap);
    int h = maxHeight;
    if (!m_options.fillHeight) {
        QLayout *layout = m_panel->layout();
        const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                                       : layout->totalSizeHint().height();
        h = std::min(wanted, maxHeight);
    }
    return QRect((width() - w) / 2, height() - h, w, h);
}

void ZelModalSheet::place()
{
    m_panel->setGeometry(panelRect().translated(0, std::max(0, m_offset)));
}

void ZelModalSheet::grabBackdrop()
{
    if (m_options.backdropSigma <= 0 || width() <= 0 || height() <= 0) {
        m_backdrop = QImage();
        return;
    }
    // Rendering the parent first delivers its children's pending resize
    // events — this sheet's own among them — which lands here again: the
    // nested call has nothing to add, the outer grab covers the same size.
    if (m_grabbing)
        return;
    m_grabbing = true;
    // Only what lies below the sheet is rendered (the sheet is the window's top child).
    m_backdrop = zelBlurredBackdrop(this, rect(), m_options.backdropSigma);
    m_grabbing = false;
}

bool ZelModalSheet::holdsOrIsUnder(const QWidget *view) const
{
    const QWidget *host = parentWidget();
    if (!host || !view)
        return false;
    const QWidget *child = view;
    while (child && child->parentWidget() != host)
        child = child->parentWidget();
    if (!child)
        return false;
    if (child == this)
        return true;
    // Something raised over the sheet (a menu's overlay, a toast, a sheet
    // opened from this one) keeps what it took.
    const QObjectList &stack = host->children();
    return stack.indexOf(child) > stack.indexOf(this);
}

void ZelModalSheet::focusMoved(QWidget *now)
{
    if (m_closed)
        return;
    if (now && (now->window() != window() || holdsOrIsUnder(now)))
        return;
    // Later: the focus may have gone while a view was being deleted or hidden.
    QMetaObject::invokeMethod(this, &ZelModalSheet::reclaimFocus, Qt::QueuedConnection);
}

void ZelModalSheet::reclaimFocus()
{
    if (m_closed)
        return;
    const QList<ZelModalSheet *> open = openSheets(parentWidget());
    if (open.isEmpty() || open.last() != this)
        return;
    // While the window is not the active one its own focus view counts.
    QWidget *now = QApplication::focusWidget();
    if (now && now->window() != window())
        return;
    if (!now)
        now = window()->focusWidget();
    if (now && holdsOrIsUnder(now))
        return;
    setFocus(Qt::OtherFocusReason);
}

void ZelModalSheet::returnFocus()
{
    QWidget *target = m_returnFocus;
    const QList<ZelModalSheet *> open = openSheets(parentWidget());
    if (!target || !target->isVisible() || !target->isEnabled() || covers(target)) {
        // A sheet still open below this one takes the keyboard back.
        if (!open.isEmpty())
            open.last()->reclaimFocus();
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
}

bool ZelModalSheet::focusNextPrevChild(bool next)
{
    if (m_closed || !isVisible())
        return QWidget::focusNextPrevChild(next);
    // Tab goes round the sheet's own views; the page behind is out of reach.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    const int count = int(chain.size());
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : -1) + count) % count;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ZelModalSheet::dismiss()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_rise)
        m_rise->stop();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The keyboard goes back only when the sheet held it (or nothing did).
    const QWidget *focus = window() ? window()->focusWidget() : nullptr;
    const bool held = !focus || focus == this || isAncestorOf(focus);
    hide();
    if (held)
        returnFocus();
    Q_EMIT closed();
    deleteLater();
}

void ZelModalSheet::dragBy(int dy)
{
    if (m_closed || m_options.centeredSize.isValid() || !m_options.draggable)
        return;
    if (m_rise)
        m_rise->stop();
    m_offset = std::max(0, dy);
    place();
}

void ZelModalSheet::dragEnd()
{
    if (m_closed)
        return;
    if (m_offset > panelRect().height() * kDismissFraction) {
        dismiss();
        return;
    }
    m_offset = 0;
    place();
}

bool ZelModalSheet::event(QEvent *event)
{
    // Escape belongs to the sheet: a window-wide shortcut of the page behind
    // (closing a screen) must not take it. Views inside that want Escape see
    // it first.
    if (event->type() == QEvent::ShortcutOverride && !m_closed) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool ZelModalSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_panel && event->type() == QEvent::LayoutRequest) {
        // The content asked for another height (a submenu came in).
        place();
    }
    return false;
}

void ZelModalSheet::resizeEvent(QResizeEvent *)
{
    grabBackdrop();
    place();
}

void ZelModalSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_backdrop.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_backdrop);
    }
    p.fillRect(rect(), ZelThemeContext::zel(this).scrim.q());
}

void ZelModalSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ZelModalSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zel
