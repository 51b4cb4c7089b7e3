#pragma once

#include "engine/engine_project.h"
#include "engine/view_controller.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>

// The main window: the engine's view fills it, and it is shown only once the
// engine has drawn its first frame.
class EngineWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EngineWindow(engine::EngineProject project);
    ~EngineWindow() override;

    // Creates the engine and its view, registers the plug-ins and waits for the
    // first frame; false when the engine or its view cannot be created.
    bool open(const QString &title, QPoint origin, QSize size);

    engine::ViewController *controller() const { return m_controller.get(); }

protected:
    bool event(QEvent *event) override;

private:
    engine::EngineProject m_project;
    std::unique_ptr<engine::ViewController> m_controller;
};
