/*
 * Keeps an exception thrown by an event handler from leaving the event loop. Delivery goes through
 * notify, which catches whatever is thrown and passes it, with a description of the event and
 * receiver, to the installed handler. Without a handler, or when the handler itself throws, the
 * error goes to stderr as one line.
 */
#include "engine_application.h"

#include <QEvent>
#include <QMetaEnum>

#include <cstdio>

namespace engine {

namespace {

EngineApplication::UncaughtErrorHandler &uncaughtHandler()
{
    // Built on first use, so a handler can be set before the application object exists.
    static EngineApplication::UncaughtErrorHandler handler;
    return handler;
}

QString describe(QEvent::Type type, const char *receiverClass)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    // Event types without an enum name, such as the user type 1001, are shown by their number.
    const QString event = name ? QString::fromLatin1(name) : QString::number(int(type));
    return QStringLiteral("event %1 to %2").arg(event, QString::fromLatin1(receiverClass));
}

QString messageOf(const std::exception_ptr &error)
{
    try {
        // Throwing it again is the way to get at the type held by an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception that is not a std::exception");
    }
}

void report(const std::exception_ptr &error, const QString &where)
{
    try {
        if (const auto &handler = uncaughtHandler()) {
            handler(error, where);
            return;
        }
    } catch (...) {
        // A failing recorder must not undo the guard; the line below still tells.
    }
    const QString line = QStringLiteral("uncaught error in %1: %2").arg(where, messageOf(error));
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

EngineApplication::EngineApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

EngineApplication::~EngineApplication() = default;

bool EngineApplication::notify(QObject *receiver, QEvent *event)
{
    // Read before delivery: the handler may delete the receiver before it throws.
    const QEvent::Type type = event ? event->type() : QEvent::None;
    // The class name belongs to the static meta-object, so the pointer normally outlives the
    // receiver.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "nothing";
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(std::current_exception(), describe(type, receiverClass));
        return false;
    }
}

void EngineApplication::setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    uncaughtHandler() = std::move(handler);
}

} // namespace engine
