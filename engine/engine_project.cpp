/*
 * Joins the file paths below a data folder and, as a separate step, makes a relative path absolute
 * against the program's folder.
 */
#include "engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

EngineProject EngineProject::fromDataFolder(const QString &dataFolder)
{
    EngineProject p;
    p.assetFolder = dataFolder + QLatin1Char('/') + QLatin1String(kAssetFolderName);
    p.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    p.appLibraryPath = dataFolder + QStringLiteral("/app.so");
    return p;
}

// With programDir "/opt/x", "data/app.so" becomes "/opt/x/data/app.so"; cleanPath also folds ".."
// and doubled separators.
QString EngineProject::resolve(const QString &path) const
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    const QString base = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

} // namespace engine
