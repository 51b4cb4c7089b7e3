#pragma once

#include "engine/engine_project.h"
#include "engine/view_controller.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

class DesktopColorScheme;

// The main window: created hidden at a DPI-scaled position and size, filled by
// the engine's view, shown in its normal state once the engine has drawn its
// first frame. Its title bar follows the user's dark or light preference.
class EngineWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EngineWindow(engine::EngineProject project);
    ~EngineWindow() override;

    // Creates the window hidden at origin and size (logical pixels, scaled by
    // the DPI of the monitor nearest the origin), starts the engine with its
    // view, registers the plug-ins, runs the application's entry and waits
    // for the first frame. False when the engine or its view cannot be
    // created or the entry fails; the window then stays hidden. A second open replaces the
    // first window's engine and hides the window until the new first frame.
    bool open(const QString &title, QPoint origin, QSize size);

    // When set, closing the window ends the event loop with code 0.
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }
    bool quitOnClose() const { return m_quitOnClose; }

    engine::ViewController *controller() const { return m_controller.get(); }

    // The toolkit geometry that puts the window at a rectangle of physical
    // pixels on a monitor of the given DPI.
    static QRect toolkitGeometry(QRect physical, unsigned dpi);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void teardown();
    void followDesktopColorScheme();
    void reloadFonts();

    engine::EngineProject m_project;
    std::unique_ptr<engine::ViewController> m_controller;
    DesktopColorScheme *m_colorScheme = nullptr;
    bool m_quitOnClose = false;
    bool m_reloadingFonts = false;
};
