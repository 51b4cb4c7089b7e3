/*
 * Keeps one root widget stretched over the view and turns Qt's window and application events into
 * calls on the engine. The view filters the events of its top-level window, so an update request
 * there runs as a timed frame: pending layouts, then painting, then the report. Showing, hiding
 * and application state changes become lifecycle states. The engine is held weakly and may be
 * unset, in which case these calls are skipped.
 */
#include "engine_view.h"

#include "engine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace engine {

EngineView::EngineView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &EngineView::onApplicationStateChanged);
    watchWindow();
}

EngineView::~EngineView()
{
    // A view that is its own window carries the filter itself and needs no removal.
    if (m_watchedWindow && m_watchedWindow != this)
        m_watchedWindow->removeEventFilter(this);
}

void EngineView::setEngine(Engine *engine)
{
    m_engine = engine;
}

Engine *EngineView::engine() const
{
    return m_engine;
}

void EngineView::setRootWidget(QWidget *root)
{
    if (m_root == root)
        return;
    delete m_root;
    m_root = root;
    if (root) {
        root->setParent(this);
        root->setGeometry(rect());
        root->show();
        // Keyboard focus given to the view goes on to the root widget.
        setFocusProxy(root);
    }
    update();
}

void EngineView::watchWindow()
{
    // Without a parent, window() is the view itself. ParentChange leads here again, so the filter
    // moves along to the new window.
    QWidget *w = window();
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    w->installEventFilter(this);
}

bool EngineView::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::LocaleChange:
        if (m_engine)
            m_engine->updateLocales();
        break;
    case QEvent::ApplicationFontChange:
        if (m_engine)
            m_engine->reloadSystemFonts();
        break;
    case QEvent::Show:
        // While the whole application is hidden, showing the view does not count as resuming.
        if (m_engine && QGuiApplication::applicationState() != Qt::ApplicationHidden)
            m_engine->setLifecycleState(AppLifecycleState::Resumed);
        break;
    case QEvent::Hide:
        if (m_engine)
            m_engine->setLifecycleState(AppLifecycleState::Hidden);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool EngineView::eventFilter(QObject *watched, QEvent *e)
{
    // A frame of the window: lay out what is pending (build), then paint and
    // flush (raster). The event is handled here so its end can be timed.
    if (watched == m_watchedWindow && e->type() == QEvent::UpdateRequest && m_engine) {
        FrameTiming t;
        t.vsyncStart = Engine::nowMicros();
        t.buildStart = t.vsyncStart;
        // Delivered here, the layout work counts as build time and not as raster time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        t.buildFinish = Engine::nowMicros();
        t.rasterStart = t.buildFinish;
        // QWidget makes event() protected, hence the cast; the virtual call still reaches the
        // window's own handler. A direct call also bypasses event filters, so this one is not
        // entered again.
        static_cast<QObject *>(m_watchedWindow.data())->event(e);
        t.rasterFinish = Engine::nowMicros();
        m_engine->reportFrame(t);
        // True stops Qt from delivering the same request again, which would draw the frame twice.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void EngineView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_root)
        m_root->setGeometry(rect());
}

void EngineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
}

QImage EngineView::renderOffscreenFrame()
{
    FrameTiming t;
    t.vsyncStart = Engine::nowMicros();
    t.buildStart = t.vsyncStart;
    // A widget that was never shown may still lack its style, which the layout depends on.
    ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    t.buildFinish = Engine::nowMicros();
    t.rasterStart = t.buildFinish;
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5, a view of 400 by 300 gets 600 by 450 pixels, while render goes on in view
    // coordinates.
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    render(&image);
    t.rasterFinish = Engine::nowMicros();
    if (m_engine)
        m_engine->reportFrame(t);
    return image;
}

void EngineView::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Activating the application must not resume a view that is itself hidden.
    if (!m_engine || !isVisible())
        return;
    switch (state) {
    case Qt::ApplicationActive:
        m_engine->setLifecycleState(AppLifecycleState::Resumed);
        break;
    case Qt::ApplicationInactive:
        m_engine->setLifecycleState(AppLifecycleState::Inactive);
        break;
    default:
        m_engine->setLifecycleState(AppLifecycleState::Hidden);
        break;
    }
}

} // namespace engine
