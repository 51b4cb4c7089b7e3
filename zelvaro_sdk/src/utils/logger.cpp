#include "utils/logger.h"

#include "utils/redact.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

namespace zel {

const LogLevel LogLevel::Finest{"FINEST", 300};
const LogLevel LogLevel::Finer{"FINER", 400};
const LogLevel LogLevel::Fine{"FINE", 500};
const LogLevel LogLevel::Info{"INFO", 800};
const LogLevel LogLevel::Warning{"WARNING", 900};
const LogLevel LogLevel::Severe{"SEVERE", 1000};

namespace {

// The database worker logs too, so the tree is shared across threads.
struct LoggerTree
{
    // Recursive: a listener may look up a logger while a record is delivered.
    QRecursiveMutex mutex;
    std::map<QString, std::unique_ptr<Logger>> loggers;
    std::map<int, Logger::Listener> listeners;
    int nextListener = 1;
    std::atomic<int> level{LogLevel::Info.value};
    bool printing = false;
};

LoggerTree &tree()
{
    static auto *t = new LoggerTree; // lives until exit; loggers are used from static destructors
    return *t;
}

const LogLevel kLevels[] = {LogLevel::Finest, LogLevel::Finer,   LogLevel::Fine,
                            LogLevel::Info,   LogLevel::Warning, LogLevel::Severe};

} // namespace

Logger &Logger::named(const QString &name)
{
    auto &t = tree();
    QMutexLocker lock(&t.mutex);
    auto &slot = t.loggers[name];
    if (!slot)
        slot = std::make_unique<Logger>(name);
    return *slot;
}

Logger &Logger::root()
{
    return named(QString());
}

LogLevel Logger::level()
{
    const int value = tree().level.load();
    for (const auto &known : kLevels) {
        if (known.value == value)
            return known;
    }
    return LogLevel::Info;
}

void Logger::setLevel(LogLevel level)
{
    tree().level.store(level.value);
}

bool Logger::isLoggable(LogLevel level)
{
    return level.value >= tree().level.load();
}

void Logger::log(LogLevel level, const QString &message, const QString &error,
                 const QString &stackTrace) const
{
    if (!isLoggable(level))
        return;
    LogRecord record{level, message, m_name, QDateTime::currentDateTime(), error, stackTrace};
    auto &t = tree();
    QMutexLocker lock(&t.mutex);
    for (const auto &[id, listener] : t.listeners)
        listener(record);
}

int Logger::addListener(Listener listener)
{
    auto &t = tree();
    QMutexLocker lock(&t.mutex);
    const int id = t.nextListener++;
    t.listeners.emplace(id, std::move(listener));
    return id;
}

void Logger::removeListener(int id)
{
    auto &t = tree();
    QMutexLocker lock(&t.mutex);
    t.listeners.erase(id);
}

namespace {

// An error text or a stack trace on the record's one line: its own line breaks
// become separators, so a record never spreads over lines a reader would take
// for records of their own.
QString onOneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines = text.split(breaks, Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.join(QLatin1String(" | "));
}

} // namespace

QString formatLogLine(const LogRecord &record)
{
    // Everything printed is reduced here as the last line of defence: no
    // secret that slipped into a message or an error text reaches the console.
    QString line = record.loggerName + QLatin1String(" [") + QLatin1String(record.level.name) +
                   QLatin1Char(' ') +
                   record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                   QLatin1String("]: ") + record.message;
    // What went wrong travels with the record: the error's text after the
    // message, then the stack trace the recorder was handed.
    const QString error = onOneLine(record.error);
    if (!error.isEmpty())
        line += QLatin1String(": ") + error;
    const QString stack = onOneLine(record.stackTrace);
    if (!stack.isEmpty())
        line += QLatin1String(" (stack: ") + stack + QLatin1Char(')');
    return redactSecrets(line);
}

void initLogger()
{
    auto &t = tree();
    Logger::setLevel(LogLevel::Info);
    {
        QMutexLocker lock(&t.mutex);
        if (t.printing)
            return;
        t.printing = true;
    }
    Logger::addListener([](const LogRecord &record) {
        const QByteArray line = formatLogLine(record).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    });
}

const Logger &slog()
{
    static const Logger &logger = Logger::named(QStringLiteral("zel"));
    return logger;
}

} // namespace zel
