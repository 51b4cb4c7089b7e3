#pragma once

#include "engine_export.h"

#include <QString>

#include <string>
#include <vector>

namespace engine {

// What the engine needs to start: where its files lie and which entry of the
// application library to run with which arguments.
struct ENGINE_EXPORT EngineProject
{
    static constexpr const char *kAssetFolderName = "engine_assets";

    // The three paths of the shipped layout, under the given data folder.
    static EngineProject fromDataFolder(const QString &dataFolder = QStringLiteral("data"));

    QString assetFolder;
    QString icuDataPath;
    QString appLibraryPath;
    std::string entryPointName; // empty: ENGINE_DEFAULT_ENTRY_POINT
    std::vector<std::string> entryArguments;
    // Relative paths are resolved against this folder, never the working
    // directory; empty means the folder of the running program.
    QString programDir;

    QString resolve(const QString &path) const;
};

} // namespace engine
