#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace zeltest {

// Where a test's pictures go: $ZEL_SCREENSHOT_DIR, else "screenshots" beside
// the test program; the folder is made when missing.
inline QString shotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace zeltest
