#include "file_selector_plugin.h"

#include <QFileDialog>
#include <QPointer>

namespace zel_plugins {

void FileSelectorPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/file_selector"),
            std::make_unique<FileSelectorPlugin>());
}

QStringList FileSelectorPlugin::nameFilters(const engine::Value &typeGroups)
{
    QStringList filters;
    const auto *groups = typeGroups.get<engine::ValueList>();
    if (!groups)
        return filters;
    for (const auto &group : *groups) {
        QStringList patterns;
        if (const auto *exts = group.find("extensions"); exts && exts->get<engine::ValueList>()) {
            for (const auto &e : *exts->get<engine::ValueList>()) {
                QString ext = e.toQString().trimmed();
                if (ext.startsWith(QLatin1Char('.')))
                    ext.remove(0, 1);
                // Only plain extensions: a pattern cannot reach outside the listing.
                if (!ext.isEmpty() && !ext.contains(QLatin1Char('/'))
                    && !ext.contains(QLatin1Char(' ')))
                    patterns << QStringLiteral("*.") + ext;
            }
        }
        QString label = stringArg(group, "label");
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        if (label.isEmpty())
            label = patterns.join(QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

void FileSelectorPlugin::handle(const engine::MethodCall &call,
                                std::unique_ptr<engine::MethodResult> result)
{
    const QString method = call.method;
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    if (method == QLatin1String("openFile")) {
        const engine::Value *multiple = call.arguments.find("multiple");
        mode = multiple && multiple->toBool() ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile;
    } else if (method == QLatin1String("getSavePath")) {
        mode = QFileDialog::AnyFile;
        accept = QFileDialog::AcceptSave;
    } else if (method == QLatin1String("getDirectoryPath")) {
        mode = QFileDialog::Directory;
    } else {
        result->notImplemented();
        return;
    }

    QWidget *parent = registrar()->view() ? registrar()->view()->window() : nullptr;
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("zelFileSelectorDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    const QString dir = stringArg(call.arguments, "initialDirectory");
    if (!dir.isEmpty())
        dialog->setDirectory(dir);
    const QString suggested = stringArg(call.arguments, "suggestedName");
    if (!suggested.isEmpty())
        dialog->selectFile(suggested);
    const QString confirm = stringArg(call.arguments, "confirmButtonText");
    if (!confirm.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, confirm);
    if (const auto *groups = call.arguments.find("acceptedTypeGroups")) {
        const QStringList filters = nameFilters(*groups);
        if (!filters.isEmpty())
            dialog->setNameFilters(filters);
    }

    // The result travels with the dialog; it answers once, whichever way the dialog ends.
    auto shared = std::shared_ptr<engine::MethodResult>(std::move(result));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, shared, method](int code) {
        if (code != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
            shared->success();
            return;
        }
        const QStringList files = dialog->selectedFiles();
        if (method == QLatin1String("openFile")) {
            engine::ValueList list;
            for (const QString &f : files)
                list.emplace_back(f);
            shared->success(engine::Value(std::move(list)));
        } else {
            shared->success(engine::Value(files.first()));
        }
    });
    dialog->open();
}

} // namespace zel_plugins
