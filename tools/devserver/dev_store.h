#pragma once

#include "http_message.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <optional>

namespace zeldev {

// The server's data: one SQLite file in the data folder. Records are kept as
// JSON documents beside the columns that queries filter and sort on.
class DevStore
{
public:
    DevStore();
    ~DevStore();
    DevStore(const DevStore &) = delete;
    DevStore &operator=(const DevStore &) = delete;

    bool open(const QString &path, QString *error);
    bool isEmpty();

    // Runs one statement with positional bindings; a failure is fatal to the
    // request that made it and is reported through lastError.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &binds = {});
    bool transaction();
    bool commit();
    QString lastError() const { return m_lastError; }

    static Json parse(const QVariant &text);
    static QString dump(const Json &value);

private:
    QString m_connection;
    QSqlDatabase m_db;
    QString m_lastError;
};

} // namespace zeldev
