#pragma once

#include "plugins/channel_plugin.h"

#include <QStringList>

namespace zel_plugins {

// Open and save dialogs on "zelvaro/file_selector":
//   "openFile"        {multiple, acceptedTypeGroups, initialDirectory, confirmButtonText}
//                     → list of paths, or null when cancelled
//   "getSavePath"     {suggestedName, acceptedTypeGroups, initialDirectory, confirmButtonText}
//                     → path or null
//   "getDirectoryPath" {initialDirectory, confirmButtonText} → path or null
// A type group is {label, extensions: ["pdf", …]}. The dialog is window-modal
// over the engine's view and never blocks the event loop.
class FileSelectorPlugin : public ChannelPlugin
{
public:
    static void registerWith(engine::PluginRegistrar *registrar);

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    // Name filters for a dialog, e.g. "Images (*.png *.jpg)".
    static QStringList nameFilters(const engine::Value &typeGroups);
};

} // namespace zel_plugins
