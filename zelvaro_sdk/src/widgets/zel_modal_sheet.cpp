#include "zel_modal_sheet.h"

#include "zel_backdrop.h"
#include "zel_media_query.h"
#include "zel_theme_context.h"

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
    ZelSheetPanel(ZelModalSheet *sheet, QWidget *content, bool surface)
        : QWidget(sheet)
        , m_sheet(sheet)
        , m_surface(surface)
    {
        setObjectName(QStringLiteral("ZelSheetPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, surface ? kHandleArea : 0, 0, 0);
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
    m_panel = new ZelSheetPanel(this, content, options.surface);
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
    // Focus moves into the sheet, so the page's fields lose it and Escape reaches us.
    setFocus(Qt::OtherFocusReason);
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
        const int h = std::min(m_options.centeredSize.height(), height() - 2 * kDialogInset);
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

void ZelModalSheet::dismiss()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_rise)
        m_rise->stop();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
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
