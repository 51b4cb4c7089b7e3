#include "view_controller.h"

#include "engine.h"
#include "engine_view.h"

namespace engine {

ViewController::ViewController(int width, int height, const EngineProject &project,
                               const BeforeEntry &beforeEntry)
{
    auto engine = std::make_unique<Engine>(project);
    if (!engine->loadApplication(&m_error))
        return;
    m_engine = std::move(engine);
    m_view = new EngineView;
    m_view->resize(width, height);
    m_view->setEngine(m_engine.get());
    m_engine->setView(m_view);
    if (beforeEntry)
        beforeEntry(m_engine.get(), m_view);
    // Run here, not on a later turn of the event loop: a failing entry is
    // known before anything is shown.
    if (!m_engine->runApplication(&m_error)) {
        delete m_view.data();
        m_engine.reset();
    }
}

ViewController::~ViewController()
{
    // The client's widgets go first, while the engine they talk to still exists.
    delete m_view.data();
    m_engine.reset();
}

void ViewController::forceRedraw()
{
    if (m_engine)
        m_engine->forceRedraw();
}

} // namespace engine
