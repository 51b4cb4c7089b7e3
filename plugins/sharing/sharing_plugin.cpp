/*
 * Turns both share calls into clipboard content. Text is stored plainly, while files are stored as
 * URLs and as text, so they can be pasted where files are accepted and where only text is. A
 * request with nothing in it fails before the clipboard is touched.
 */
#include "sharing_plugin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace zel_plugins {

void SharingPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/sharing"), std::make_unique<SharingPlugin>());
}

void SharingPlugin::handle(const engine::MethodCall &call,
                           std::unique_ptr<engine::MethodResult> result)
{
    const QString text = stringArg(call.arguments, "text");
    if (call.method == QLatin1String("share")) {
        const QString subject = stringArg(call.arguments, "subject");
        if (text.isEmpty() && subject.isEmpty()) {
            result->error(QStringLiteral("argument_error"), QStringLiteral("Nothing to share"));
            return;
        }
        QString content = text;
        // The subject goes on a line above the text; when only one of them is given, it stands
        // alone without a line break.
        if (!subject.isEmpty())
            content = text.isEmpty() ? subject : subject + QLatin1Char('\n') + text;
        QGuiApplication::clipboard()->setText(content);
        result->success(engine::Value("copied"));
    } else if (call.method == QLatin1String("shareFiles")) {
        const engine::Value *paths = call.arguments.find("paths");
        const auto *list = paths ? paths->get<engine::ValueList>() : nullptr;
        QList<QUrl> urls;
        if (list) {
            for (const auto &p : *list) {
                if (!p.toQString().isEmpty())
                    urls << QUrl::fromLocalFile(p.toQString());
            }
        }
        // Reached with a missing list as well as with one holding only empty paths, which were
        // skipped above.
        if (urls.isEmpty()) {
            result->error(QStringLiteral("argument_error"), QStringLiteral("No files to share"));
            return;
        }
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        QStringList lines;
        for (const QUrl &u : urls)
            lines << u.toLocalFile();
        // With text "See" and files /a and /b, the text form is three lines: See, /a, /b.
        mime->setText(text.isEmpty() ? lines.join(QLatin1Char('\n'))
                                     : text + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        result->success(engine::Value("copied"));
    } else {
        result->notImplemented();
    }
}

} // namespace zel_plugins
