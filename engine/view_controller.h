#pragma once

#include "engine_export.h"
#include "engine_project.h"
#include "engine_view.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace engine {

class Engine;


// Owns one engine and its view. When the application library cannot be
// loaded the controller has neither, and errorString() tells why.
class ENGINE_EXPORT ViewController
{
public:
    ViewController(int width, int height, const EngineProject &project);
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
