/*
 * Implements the engine's life cycle around one application library and one view. A host first
 * calls loadApplication, which finds the entry, then runApplication, which passes the engine to
 * that entry and checks that a view with a root widget exists afterwards. Drawn frames come back
 * through reportFrame, which numbers them and runs the waiting callbacks. Lifecycle, locale and
 * accessibility setters store a changed value and then signal it.
 */
#include "engine.h"

#include "engine_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

namespace engine {

namespace {

// Outside Windows, or when a query fails, the affected feature keeps its preset value.
AccessibilityFeatures readPlatformAccessibility()
{
    AccessibilityFeatures f;
#ifdef _WIN32
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        f.reduceMotion = !animations;
    HIGHCONTRASTW hc{};
    // Windows requires the structure's size to be filled in before the query.
    hc.cbSize = sizeof(hc);
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0))
        f.highContrast = (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
#endif
    return f;
}

} // namespace

Engine::Engine(EngineProject project, QObject *parent)
    : QObject(parent), m_project(std::move(project)), m_bus(new ChannelBus(this)),
      m_textures(new TextureRegistrar(this)), m_languages(QLocale::system().uiLanguages()),
      m_accessibility(readPlatformAccessibility())
{
    // Registration lets these types travel as arguments of queued signals.
    qRegisterMetaType<FrameTiming>();
    qRegisterMetaType<AppLifecycleState>();
    qRegisterMetaType<AccessibilityFeatures>();
}

// The registrars go one at a time, from the last name to the first in map order. The bus is a
// child object, so it is deleted later, by the QObject destructor.
Engine::~Engine()
{
    // Plug-ins end before the bus they talk on.
    while (!m_registrars.empty())
        m_registrars.erase(std::prev(m_registrars.end()));
}

// Valid just for a handle made by ref(). Both casts use the Engine pointer itself; with two base
// classes, a pointer to one of the bases may hold a different address.
Engine *Engine::fromRef(EngineRef ref)
{
    return reinterpret_cast<Engine *>(ref);
}

EngineRef Engine::ref()
{
    return reinterpret_cast<EngineRef>(this);
}

bool Engine::loadApplication(QString *error)
{
    // Prints the reason, stores it if the caller asked for it, and returns false so that a failing
    // step can return the call directly.
    auto fail = [error](const QString &why) {
        std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        std::fflush(stderr);
        if (error)
            *error = why;
        return false;
    };
    const QString path = m_project.resolve(m_project.appLibraryPath);
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The application library %1 does not exist.").arg(path));
    auto library = std::make_unique<QLibrary>(path);
    // The library stays loaded for the life of the process: its objects may
    // outlive the engine until exit.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        return fail(QStringLiteral("The application library %1 cannot be loaded: %2")
                        .arg(path, library->errorString()));
    const std::string entryName = m_project.entryPointName.empty()
                                      ? std::string(ENGINE_DEFAULT_ENTRY_POINT)
                                      : m_project.entryPointName;
    auto entry = reinterpret_cast<EngineAppEntryFunction>(library->resolve(entryName.c_str()));
    if (!entry)
        return fail(QStringLiteral("The application library %1 has no entry point %2.")
                        .arg(path, QString::fromStdString(entryName)));
    // The members are set only after every step has succeeded, so a failed load leaves them as
    // they were.
    m_appLibrary = std::move(library);
    m_entry = entry;
    return true;
}

bool Engine::runApplication(QString *error)
{
    auto fail = [error](const QString &why) {
        std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        std::fflush(stderr);
        if (error)
            *error = why;
        return false;
    };
    if (!m_entry)
        return fail(QStringLiteral("The application library is not loaded."));
    if (m_entryRan)
        return fail(QStringLiteral("The application's entry has already run."));
    // Set before the call, so an entry that throws also counts as run and cannot be started again.
    m_entryRan = true;
    // The strings are copied into a member so that their characters outlast the call; the pointer
    // array below is local and ends with it.
    m_entryArgs = m_project.entryArguments;
    std::vector<const char *> argv;
    argv.reserve(m_entryArgs.size() + 1);
    for (const auto &a : m_entryArgs)
        argv.push_back(a.c_str());
    // The closing null is not part of the count: two arguments give a count of 2 and an array of 3
    // pointers.
    argv.push_back(nullptr);
    try {
        m_entry(ref(), int(m_entryArgs.size()), argv.data());
    } catch (const std::exception &e) {
        return fail(
            QStringLiteral("The application's entry failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        return fail(QStringLiteral("The application's entry failed."));
    }
    // Returning normally is not enough: the view must have been set through setView, still exist
    // and have a root widget.
    if (!m_view || !m_view->rootWidget())
        return fail(QStringLiteral("The application's entry did not create its view."));
    return true;
}

EnginePluginRegistrarRef Engine::registrarForPlugin(const QString &name)
{
    auto it = m_registrars.find(name);
    if (it != m_registrars.end())
        return it->second.get();
    auto handle = std::make_unique<EnginePluginRegistrar>();
    handle->name = name;
    handle->engine = this;
    // Taken before the move below, which leaves the unique pointer null.
    auto *raw = handle.get();
    m_registrars.emplace(name, std::move(handle));
    m_registrarOrder.append(name);
    return raw;
}

EngineView *Engine::view() const
{
    return m_view;
}

void Engine::setView(EngineView *view)
{
    m_view = view;
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::forceRedraw()
{
    // Queued, so the caller is never re-entered by painting, and the view is checked when the call
    // runs, since it may have gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_view)
                return;
            if (m_view->isVisible())
                m_view->update();
            else
                m_view->renderOffscreenFrame();
        },
        Qt::QueuedConnection);
}

void Engine::reportFrame(FrameTiming timing)
{
    // Overwrites any number the caller put in; the first frame is number 1.
    timing.frameNumber = ++m_frameCount;
    Q_EMIT frameRasterized(timing);
    if (m_frameCount == 1)
        Q_EMIT firstFrameRasterized();
    // The list is taken out before the calls, so a callback that registers another one adds it for
    // the next frame and does not disturb this loop.
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    for (auto &cb : callbacks)
        cb();
}

void Engine::setLifecycleState(AppLifecycleState state)
{
    // Setting the same state again emits nothing. The new state is stored before the signal, so
    // slots that ask the engine already see it.
    if (state == m_lifecycle)
        return;
    m_lifecycle = state;
    Q_EMIT lifecycleStateChanged(state);
}

QStringList Engine::preferredLanguages() const
{
    return m_languages;
}

void Engine::updateLocales()
{
    // Compared as an ordered list, so a mere change in the order of preference is signalled too.
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages == m_languages)
        return;
    m_languages = languages;
    Q_EMIT localesChanged(languages);
}

void Engine::setAccessibilityFeatures(AccessibilityFeatures features)
{
    if (features == m_accessibility)
        return;
    m_accessibility = features;
    Q_EMIT accessibilityFeaturesChanged(features);
}

void Engine::reloadSystemFonts()
{
    // Re-applying the application font makes every widget drop its cached
    // metrics and lay out again with the fonts the system now has.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    if (m_view)
        m_view->update();
    Q_EMIT systemFontsReloaded();
}

int64_t Engine::nowMicros()
{
    using namespace std::chrono;
    // The steady clock never runs backwards, but its starting point is unspecified: only
    // differences between two values mean anything.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace engine
