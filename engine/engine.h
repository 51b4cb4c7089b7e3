#pragma once

#include "binary_messenger.h"
#include "engine_export.h"
#include "engine_project.h"
#include "engine_view.h"
#include "frame_timing.h"
#include "plugin_api.h"
#include "plugin_registrar.h"
#include "texture_registrar.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace engine {

// The UI engine: it loads the application library, runs its entry on the UI
// thread, carries the messages between the client and the plug-ins, hands out
// plug-in registrars and reports every drawn frame of its view.
class ENGINE_EXPORT Engine : public QObject, public PluginRegistry
{
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject *parent = nullptr);
    ~Engine() override;

    static Engine *fromRef(EngineRef ref);
    EngineRef ref();

    const EngineProject &project() const { return m_project; }

    // Resolves the application library against the program's folder and finds
    // its entry; false with a readable reason when either is missing.
    bool loadApplication(QString *error = nullptr);
    // Runs the entry now, once. False with a readable reason when the entry
    // throws or returns without having given the view its root widget: the
    // client then has nothing to show.
    bool runApplication(QString *error = nullptr);
    bool hasRunApplication() const { return m_entryRan; }

    BinaryMessenger *platformMessenger() const { return m_bus->platformSide(); }
    BinaryMessenger *clientMessenger() const { return m_bus->clientSide(); }
    TextureRegistrar *textureRegistrar() const { return m_textures; }

    // Same handle for the same name for the engine's lifetime.
    EnginePluginRegistrarRef registrarForPlugin(const QString &name) override;
    QStringList registrarNames() const { return m_registrarOrder; }

    EngineView *view() const;
    void setView(EngineView *view);

    // Runs once, after the next frame is drawn.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame even when nothing asked for one (offscreen when the view is not shown).
    void forceRedraw();
    void reportFrame(FrameTiming timing);
    int64_t framesDrawn() const { return m_frameCount; }

    AppLifecycleState lifecycleState() const { return m_lifecycle; }
    void setLifecycleState(AppLifecycleState state);

    QStringList preferredLanguages() const;
    void updateLocales();

    AccessibilityFeatures accessibilityFeatures() const { return m_accessibility; }
    void setAccessibilityFeatures(AccessibilityFeatures features);

    void reloadSystemFonts();

    static int64_t nowMicros();

Q_SIGNALS:
    void frameRasterized(const engine::FrameTiming &timing);
    void firstFrameRasterized();
    void lifecycleStateChanged(engine::AppLifecycleState state);
    void localesChanged(const QStringList &preferredLanguages);
    void accessibilityFeaturesChanged(const engine::AccessibilityFeatures &features);
    void systemFontsReloaded();

private:
    EngineProject m_project;
    ChannelBus *m_bus;
    TextureRegistrar *m_textures;
    std::map<QString, std::unique_ptr<EnginePluginRegistrar>> m_registrars;
    QStringList m_registrarOrder;
    QPointer<EngineView> m_view;
    std::unique_ptr<QLibrary> m_appLibrary;
    EngineAppEntryFunction m_entry = nullptr;
    std::vector<std::string> m_entryArgs;
    bool m_entryRan = false;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    int64_t m_frameCount = 0;
    AppLifecycleState m_lifecycle = AppLifecycleState::Hidden;
    QStringList m_languages;
    AccessibilityFeatures m_accessibility;
};

} // namespace engine
