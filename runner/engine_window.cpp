#include "engine_window.h"

#include "platform/platform.h"
#include "plugin_registrant.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#ifndef Q_OS_WIN
#include "platform/desktop_color_scheme.h"
#endif

#include <cmath>
#include <string_view>

EngineWindow::EngineWindow(engine::EngineProject project)
    : m_project(std::move(project))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EngineWindow::~EngineWindow()
{
    teardown();
}

QRect EngineWindow::toolkitGeometry(QRect physical, unsigned dpi)
{
    // The toolkit measures in device-independent pixels and scales them by the
    // same factor itself.
    const double scale = dpi ? dpi / double(platform::kBaseDpi) : 1.0;
    auto logical = [scale](int v) { return int(std::lround(v / scale)); };
    return QRect(logical(physical.x()), logical(physical.y()), logical(physical.width()),
                 logical(physical.height()));
}

bool EngineWindow::open(const QString &title, QPoint origin, QSize size)
{
    teardown();
    setWindowTitle(title);
    const unsigned dpi = platform::MonitorDpiNearest(origin.x(), origin.y());
    const platform::WindowRect physical =
        platform::ScaleForDpi({origin.x(), origin.y(), size.width(), size.height()}, dpi);
    // The native window exists from here on, hidden, at its place.
    const auto window = platform::NativeWindow(winId());
    setGeometry(
        toolkitGeometry(QRect(physical.x, physical.y, physical.width, physical.height), dpi));
    platform::ApplyProgramIcon(window);
    platform::ApplyTitleBarTheme(window);
    followDesktopColorScheme();

    // The plug-ins answer from the entry's first call on, and the view sits in
    // this window while the entry fills it.
    m_controller = std::make_unique<engine::ViewController>(
        width(), height(), m_project, [this](engine::Engine *engine, engine::EngineView *view) {
            RegisterAllPlugins(engine);
            layout()->addWidget(view);
        });
    if (!m_controller->engine() || !m_controller->view()) {
        m_controller.reset();
        return false;
    }
    m_controller->view()->setFocus();
    QPointer<EngineWindow> self(this);
    m_controller->engine()->setNextFrameCallback([self] {
        if (self)
            self->showNormal();
    });
    m_controller->forceRedraw();
    return true;
}

void EngineWindow::teardown()
{
    // The view and its engine go before the window that holds them.
    hide();
    m_controller.reset();
}

void EngineWindow::followDesktopColorScheme()
{
#ifndef Q_OS_WIN
    if (m_colorScheme)
        return;
    m_colorScheme = new DesktopColorScheme(this);
    connect(m_colorScheme, &DesktopColorScheme::themeRead, this, [this](platform::TitleBarTheme t) {
        platform::SetTitleBarTheme(platform::NativeWindow(winId()), t);
    });
    m_colorScheme->start();
#endif
}

void EngineWindow::reloadFonts()
{
    // The reload sets the application font itself, which must not start
    // another reload.
    if (!m_controller || !m_controller->engine() || m_reloadingFonts)
        return;
    m_reloadingFonts = true;
    m_controller->engine()->reloadSystemFonts();
    m_reloadingFonts = false;
}

bool EngineWindow::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        if (m_controller && m_controller->view())
            m_controller->view()->setFocus();
        break;
    case QEvent::ApplicationFontChange:
        // The toolkit tells top-level windows of a changed system font.
        reloadFonts();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void EngineWindow::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    if (e->isAccepted() && m_quitOnClose)
        QCoreApplication::exit(0);
}

bool EngineWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Called for every native event: looked at in place, without a copy.
    const std::string_view type(eventType.constData(), std::size_t(eventType.size()));
    switch (platform::ClassifyNativeMessage(type, message)) {
    case platform::WindowNotice::ThemeChanged:
        platform::ApplyTitleBarTheme(platform::NativeWindow(winId()));
        break;
    case platform::WindowNotice::FontsChanged:
        reloadFonts();
        break;
    case platform::WindowNotice::None:
        break;
    }
    return QWidget::nativeEvent(eventType, message, result);
}
