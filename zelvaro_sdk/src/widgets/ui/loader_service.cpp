/*
 * Runs an operation behind a modal overlay. show() puts the overlay up, awaits the operation,
 * waits out the rest of the minimum time, removes the overlay and only then rethrows a failure.
 * The host, overlay and clock live in one static LoaderState shared by all calls. Widgets are
 * created and deleted along the way, so the calls belong on the GUI thread.
 */
#include "widgets/ui/loader_service.h"

#include "app_localizations.h"
#include "theme/zel_theme_context.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

namespace zel {

namespace {
// The QPointers turn null by themselves when the host is destroyed and takes its child overlay
// along, so shown alone doesn't prove that an overlay exists.
struct LoaderState
{
    QPointer<QWidget> host;
    QPointer<QWidget> overlay;
    bool shown = false;
    Clock *clock = nullptr;
};

LoaderState &state()
{
    static LoaderState s;
    return s;
}

// The overlay: a modal scrim over the host with the spinner centred, kept at
// the host's size.
class LoaderOverlay : public QWidget
{
public:
    explicit LoaderOverlay(QWidget *host)
        : QWidget(host)
        , m_spinner(new KitBlockingSpinner(this))
    {
        setObjectName(QStringLiteral("LoaderOverlay"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        // A child widget is not resized with its parent unless a layout does it, so the overlay
        // watches the host for resize events.
        host->installEventFilter(this);
        setGeometry(host->rect());
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        // Returning false lets the host still handle its own resize.
        return false;
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZelThemeContext::zel(this).scrim.q());
    }
    // The barrier cannot be dismissed: it swallows every input.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void keyPressEvent(QKeyEvent *) override {}

private:
    void place()
    {
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    KitBlockingSpinner *m_spinner;
};
} // namespace

KitBlockingSpinner::KitBlockingSpinner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KitBlockingSpinner"));
    setFixedSize(72, 72);
    // A tick every 16 ms turns the arc by 6 degrees, so a full turn takes 60 ticks, or about one
    // second.
    m_timer = startTimer(16);
    retranslate();
}

void KitBlockingSpinner::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).commonLoading());
}

bool KitBlockingSpinner::event(QEvent *event)
{
    // The label is read again when the window's language changes, and when the
    // spinner moves under another window's localization scope.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
    return QWidget::event(event);
}

void KitBlockingSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    m_angle = (m_angle + 6) % 360;
    update();
}

void KitBlockingSpinner::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceRaised.q());
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    // The 28 px ring is centred in the 72 px card: 22 + 28 + 22 = 72.
    const QRectF ring(22, 22, 28, 28);
    QPen track(c.primary.container.q(), 2.5);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    // Half of the 2.5 px pen lies outside the path, so an inset of 1.25 keeps the stroke within
    // the ring's box.
    p.drawEllipse(ring.adjusted(1.25, 1.25, -1.25, -1.25));
    QPen arc(c.primary.fill.q(), 2.5);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree and anticlockwise, so the negated start angle
    // makes the 100 degree arc run clockwise.
    p.drawArc(ring.adjusted(1.25, 1.25, -1.25, -1.25), -m_angle * 16, 100 * 16);
}

void LoaderService::setOverlayHost(QWidget *host)
{
    state().host = host;
}

void LoaderService::setClock(Clock *clock)
{
    state().clock = clock;
}

Clock &LoaderService::clock()
{
    return state().clock ? *state().clock : Clock::system();
}

void LoaderService::showOverlay()
{
    LoaderState &s = state();
    // If the overlay died with an earlier host, shown may still be true; testing both lets a new
    // overlay be made.
    if (s.shown && s.overlay)
        return;
    if (!s.host)
        return;
    s.overlay = new LoaderOverlay(s.host);
    s.overlay->show();
    s.overlay->raise();
    s.overlay->setFocus();
    s.shown = true;
}

void LoaderService::hide()
{
    LoaderState &s = state();
    // The overlay is deleted at once, not on a later event loop pass, and the state is reset even
    // when there was none to delete.
    if (s.overlay && s.shown)
        delete s.overlay.data();
    s.overlay = nullptr;
    s.shown = false;
}

bool LoaderService::isShown()
{
    return state().shown && state().overlay;
}

QWidget *LoaderService::overlay()
{
    return isShown() ? state().overlay.data() : nullptr;
}

// An operation that took 30 ms waits another 70 ms; one that took 100 ms or more doesn't wait.
QCoro::Task<> LoaderService::waitRest(qint64 start)
{
    const qint64 elapsed = clock().monotonicMs() - start;
    if (elapsed < kMinimumMs)
        co_await clockDelay(clock(), kMinimumMs - elapsed);
}

QCoro::Task<> LoaderService::show(QCoro::Task<> operation)
{
    showOverlay();
    const qint64 start = clock().monotonicMs();
    // A coroutine can't co_await inside a catch handler, so the exception is kept until the wait
    // and hide() are done.
    std::exception_ptr error;
    try {
        co_await std::move(operation);
    } catch (...) {
        error = std::current_exception();
    }
    co_await waitRest(start);
    hide();
    if (error)
        std::rethrow_exception(error);
}

} // namespace zel
