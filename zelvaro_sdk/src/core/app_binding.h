#pragma once

#include <QString>

namespace engine {
class BinaryMessenger;
class Engine;
} // namespace engine

namespace zel {

// The client's binding to the engine that runs it: its messenger for channels
// and its frame and lifecycle signals. Set once by the entry.
class AppBinding
{
public:
    static void ensureInitialized(engine::Engine *engine);
    static engine::Engine *engine();
    // Null once the bound engine is destroyed.
    static engine::BinaryMessenger *messenger();
    // Channels without an engine (tests).
    static void setMessenger(engine::BinaryMessenger *messenger);
};

// A method channel call that no native side answers.
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &method, const QString &channel);
};

// A native side's error reply.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message);
    QString code;
    QString message;
};

} // namespace zel
