// Writes sessions one by one and prints the number of each committed write,
// until it is killed.
#include "core/storage/database_connection.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    zel::DatabaseConnection db(QStringLiteral("loop"));
    db.open(QString::fromLocal8Bit(argv[1]));
    for (int i = 0;; ++i) {
        db.insertSession({QStringLiteral("https://s%1.test").arg(i % 500), QString(200, QLatin1Char('t')), i});
        db.insertWorkspaceUsers({QStringLiteral("w%1").arg(i % 50), QString(2000, QLatin1Char('u'))});
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
