#pragma once

#include "engine_export.h"
#include "engine_project.h"
#include "engine_view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

class Engine;

// Owns one engine and its view, and runs the application's entry before the
// constructor returns. When the application library cannot be loaded or its
// entry fails, the controller has neither, and errorString() tells why.
class ENGINE_EXPORT ViewController
{
public:
    // Called with the engine and its view just before the entry runs: where
    // the host registers its plug-ins and places the view.
    using BeforeEntry = std::function<void(Engine *engine, EngineView *view)>;

    ViewController(int width, int height, const EngineProject &project,
                   const BeforeEntry &beforeEntry = {});
    ~ViewController();

    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    Engine *engine() const { return m_engine.get(); }
    EngineView *view() const { return m_view; }
    QString errorString() const { return m_error; }

    void forceRedraw();

private:
    std::unique_ptr<Engine> m_engine;
    QPointer<EngineView> m_view;
    QString m_error;
};

} // namespace engine
