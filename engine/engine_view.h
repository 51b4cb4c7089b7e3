#pragma once

#include "engine_export.h"

#include <QPointer>
#include <QWidget>

namespace engine {

class Engine;

// The view the client fills: one root widget laid over the whole area. It
// measures every frame its window draws and reports it to the engine.
class ENGINE_EXPORT EngineView : public QWidget
{
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);
    ~EngineView() override;

    void setEngine(Engine *engine);
    Engine *engine() const;

    // Takes ownership; replaces and deletes the previous root widget.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return m_root; }

    // Draws the view into an image without showing it: the frame the engine
    // produces before the window is visible.
    QImage renderOffscreenFrame();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watchWindow();
    void onApplicationStateChanged(Qt::ApplicationState state);

    QPointer<Engine> m_engine;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace engine
