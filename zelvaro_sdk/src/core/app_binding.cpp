/*
 * Keeps one process-wide record of the bound engine and the messenger used for channels, and
 * defines the two exceptions for failed channel calls. A messenger comes either from the engine,
 * and is then withheld once that engine is destroyed, or from setMessenger(), and then stands
 * alone. The fromEngine flag tells the two apart.
 */
#include "core/app_binding.h"

#include "engine/engine.h"

#include <QPointer>

namespace zel {

namespace {
struct Binding
{
    // Becomes null by itself when the engine is destroyed, whereas the raw messenger pointer below
    // does not.
    QPointer<engine::Engine> engine;
    // The messenger belongs to the bound engine and goes with it.
    bool fromEngine = false;
    engine::BinaryMessenger *messenger = nullptr;
};
Binding &binding()
{
    static Binding b;
    return b;
}
} // namespace

void AppBinding::ensureInitialized(engine::Engine *engine)
{
    auto &b = binding();
    // Unbinding after the engine was destroyed still drops its messenger.
    if (b.engine == engine && (engine || !b.fromEngine))
        return;
    b.engine = engine;
    // Binding null clears both the flag and the messenger; a messenger set by hand survives it if
    // no engine was bound, because the check above returns early.
    b.fromEngine = engine != nullptr;
    b.messenger = engine ? engine->clientMessenger() : nullptr;
}

engine::Engine *AppBinding::engine()
{
    return binding().engine;
}

engine::BinaryMessenger *AppBinding::messenger()
{
    const auto &b = binding();
    // The flag with a null engine means the engine has died, so the stored messenger pointer must
    // not be handed out.
    if (b.fromEngine && !b.engine)
        return nullptr;
    return b.messenger;
}

void AppBinding::setMessenger(engine::BinaryMessenger *messenger)
{
    auto &b = binding();
    b.messenger = messenger;
    // Detaches the messenger from the engine's lifetime. The engine stays bound, and binding the
    // same engine again keeps this messenger.
    b.fromEngine = false;
}

MissingPluginException::MissingPluginException(const QString &method, const QString &channel)
    : std::runtime_error(QStringLiteral("MissingPluginException(No implementation found for method "
                                        "%1 on channel %2)")
                             .arg(method, channel)
                             .toStdString())
{}

// The base class is initialized first, so the text is built from both parameters before they are
// moved into the members.
PlatformException::PlatformException(QString c, QString m)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(c, m).toStdString())
    , code(std::move(c))
    , message(std::move(m))
{}

} // namespace zel
