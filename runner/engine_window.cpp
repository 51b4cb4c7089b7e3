#include "engine_window.h"

#include "plugin_registrant.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

EngineWindow::EngineWindow(engine::EngineProject project) : m_project(std::move(project))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EngineWindow::~EngineWindow()
{
    m_controller.reset();
}

bool EngineWindow::open(const QString &title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    m_controller = std::make_unique<engine::ViewController>(size.width(), size.height(), m_project);
    if (!m_controller->engine() || !m_controller->view()) {
        m_controller.reset();
        return false;
    }
    RegisterAllPlugins(m_controller->engine());
    layout()->addWidget(m_controller->view());
    m_controller->view()->setFocus();
    QPointer<EngineWindow> self(this);
    m_controller->engine()->setNextFrameCallback([self] {
        if (self)
            self->showNormal();
    });
    m_controller->forceRedraw();
    return true;
}

bool EngineWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && m_controller && m_controller->view())
        m_controller->view()->setFocus();
    return QWidget::event(e);
}
