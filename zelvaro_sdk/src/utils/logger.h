#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zel {

// A level of a log record; higher values are more severe.
struct LogLevel
{
    const char *name;
    int value;

    static const LogLevel Finest;
    static const LogLevel Finer;
    static const LogLevel Fine;
    static const LogLevel Info;
    static const LogLevel Warning;
    static const LogLevel Severe;

    bool operator==(const LogLevel &other) const { return value == other.value; }
};

// One record as it reaches the root: the error and stack trace travel with it
// for listeners but are never printed.
struct LogRecord
{
    LogLevel level;
    QString message;
    QString loggerName;
    QDateTime time;
    QString error;
    QString stackTrace;
};

// A named logger. Every logger of the process shares the root's level and hands
// its records to the root, whose listeners see all of them.
class Logger
{
public:
    // The logger with this name; one object per name for the life of the process.
    static Logger &named(const QString &name);
    static Logger &root();

    const QString &name() const { return m_name; }

    static LogLevel level();
    static void setLevel(LogLevel level);
    static bool isLoggable(LogLevel level);

    void log(LogLevel level, const QString &message, const QString &error = {},
             const QString &stackTrace = {}) const;
    void finest(const QString &message) const { log(LogLevel::Finest, message); }
    void finer(const QString &message) const { log(LogLevel::Finer, message); }
    void fine(const QString &message) const { log(LogLevel::Fine, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void warning(const QString &message, const QString &error = {},
                 const QString &stackTrace = {}) const
    {
        log(LogLevel::Warning, message, error, stackTrace);
    }
    void severe(const QString &message, const QString &error = {},
                const QString &stackTrace = {}) const
    {
        log(LogLevel::Severe, message, error, stackTrace);
    }

    using Listener = std::function<void(const LogRecord &)>;
    // Listeners run on the thread that logged; they must not log themselves.
    static int addListener(Listener listener);
    static void removeListener(int id);

    explicit Logger(QString name)
        : m_name(std::move(name))
    {}

private:
    QString m_name;
};

// The printed form of a record: name, level, local time, message.
QString formatLogLine(const LogRecord &record);

// Sets the root level to INFO and prints every record that reaches the root to
// standard error, one line each. Safe to call again; it subscribes once.
void initLogger();

// The SDK's own logger, "zel".
const Logger &slog();

} // namespace zel
