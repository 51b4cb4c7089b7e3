#pragma once

// The template part of AppDatabase.

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace zel {

template <class T> QCoro::Task<T> AppDatabase::run(std::function<T(DatabaseConnection &)> fn)
{
    struct Result
    {
        std::optional<T> value;
        QString error;
    };
    // Everything the awaited expression needs is made before it: g++ 12 may
    // destroy temporaries of a co_await full-expression twice.
    QFuture<Result> future = QtConcurrent::run(&m_worker, [this, fn = std::move(fn)]() -> Result {
        try {
            return {fn(connection()), {}};
        } catch (const std::exception &e) {
            return {std::nullopt, QString::fromUtf8(e.what())};
        }
    });
    Result r = co_await future;
    if (!r.value)
        throw DatabaseError(r.error);
    co_return std::move(*r.value);
}

} // namespace zel
