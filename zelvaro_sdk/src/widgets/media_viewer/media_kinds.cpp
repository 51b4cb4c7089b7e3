#include "widgets/media_viewer/media_kinds.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace zel {

namespace {
MediaKinds::Factory s_pdf = nullptr;
MediaKinds::Factory s_player = nullptr;
bool s_tried = false;

// The folder of the library this code is linked into (the client's library).
QString ownFolder()
{
#if !defined(_WIN32)
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&MediaKinds::createPdf), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath();
}
} // namespace

void MediaKinds::registerViewers(Factory pdf, Factory player)
{
    s_pdf = pdf;
    s_player = player;
}

bool MediaKinds::isRegistered()
{
    return s_pdf && s_player;
}

bool MediaKinds::ensureRegistered()
{
    if (isRegistered() || s_tried)
        return isRegistered();
    s_tried = true;
    // Opening the library registers its viewers; it stays mapped to the end.
    // It lies beside the client's library, in the program's data folder; a
    // build that shares its packages in one library keeps that library one
    // folder up.
    const QDir own(ownFolder());
    QString error;
    for (const QString &folder : {own.path(), own.filePath(QStringLiteral("data"))}) {
        QLibrary library(QDir(folder).filePath(QStringLiteral("media_viewer_kinds")));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (library.load() && isRegistered())
            return true;
        if (error.isEmpty())
            error = library.errorString();
    }
    Logger::named(QStringLiteral("MediaViewer"))
        .warning(QStringLiteral("The PDF and media viewers cannot be opened: ") + error);
    return false;
}

QWidget *MediaKinds::createPdf(const QString &url, const QString &title, QWidget *parent)
{
    return ensureRegistered() ? s_pdf(url, title, parent) : nullptr;
}

QWidget *MediaKinds::createPlayer(const QString &url, const QString &title, QWidget *parent)
{
    return ensureRegistered() ? s_player(url, title, parent) : nullptr;
}

} // namespace zel
