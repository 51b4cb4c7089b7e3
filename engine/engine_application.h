#pragma once

#include "engine_export.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace engine {

// The application object of a program that hosts the engine. Its event
// delivery is the last guard of the UI thread: an exception that escapes an
// event handler or a slot is handed to the uncaught-error handler together
// with where it was raised, and the event loop goes on with the next event.
class ENGINE_EXPORT EngineApplication : public QApplication
{
    Q_OBJECT
public:
    // `where` names the event and the class of its receiver.
    using UncaughtErrorHandler =
        std::function<void(const std::exception_ptr &error, const QString &where)>;

    EngineApplication(int &argc, char **argv);
    ~EngineApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Process-wide; the application library installs its recorder here.
    // Without one, the error is written to the standard error stream.
    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);
};

} // namespace engine
