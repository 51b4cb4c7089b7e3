/*
 * Times two uses of the database on a file in a temporary directory: writing many rows inside one
 * transaction, and opening a filled file and reading its workspaces back. Setup runs before the
 * state loop, so only the loop body is timed.
 */
#include "core/storage/database_connection.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using zel::DatabaseConnection;

// 10,000 cached user directories written in one transaction.
static void BM_WorkspaceUserUpserts(benchmark::State &state)
{
    QTemporaryDir dir;
    DatabaseConnection db(QStringLiteral("bench-upserts"));
    db.open(dir.filePath(QStringLiteral("zelvaro.sqlite")));
    const QString users = QStringLiteral(R"([{"id":"u1","name":"Ada"},{"id":"u2","name":"Lin"}])");
    int round = 0;
    for (auto _ : state) {
        db.begin();
        // Every round sends the same ids, w0 to w9999, but with the round number at the end of the
        // text, so the value differs each time.
        for (int i = 0; i < 10000; ++i)
            db.insertWorkspaceUsers({QStringLiteral("w%1").arg(i), users + QString::number(round)});
        db.commit();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_WorkspaceUserUpserts)->Unit(benchmark::kMillisecond);

// Opening (and checking) a file that holds 1,000 workspaces, then listing them.
static void BM_ColdOpenWith1000Workspaces(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelvaro.sqlite"));
    {
        // The inner scope destroys this connection before the timed loop opens the file.
        DatabaseConnection db(QStringLiteral("bench-fill"));
        db.open(path);
        db.begin();
        for (int i = 0; i < 1000; ++i)
            db.insertWorkspace({QStringLiteral("workspace-%1").arg(i), QStringLiteral("Workspace %1").arg(i),
                                QStringLiteral("active"), QStringLiteral("https://zelvaro.example")});
        db.commit();
    }
    int n = 0;
    for (auto _ : state) {
        // Each pass uses a fresh name (bench-open-0, bench-open-1); the destructor at the end of
        // the pass is timed too.
        DatabaseConnection db(QStringLiteral("bench-open-%1").arg(n++));
        db.open(path);
        benchmark::DoNotOptimize(db.workspacesAll());
    }
}
BENCHMARK(BM_ColdOpenWith1000Workspaces)->Unit(benchmark::kMillisecond);
