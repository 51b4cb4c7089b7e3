#include "call_media/call_media_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace zel::media {

namespace {

CreateSessionFn g_create = nullptr;
OpenCaptureFn g_openCapture = nullptr;

QStringList candidates()
{
    QStringList dirs;
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void *>(&CallMediaLoader::load), &info) && info.dli_fname)
        dirs << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    const QString app = QCoreApplication::applicationDirPath();
    if (!app.isEmpty())
        dirs << app << QDir(app).absoluteFilePath(QStringLiteral("../../bin"));
    QStringList files;
    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(kLibraryName));
    for (const QString &d : std::as_const(dirs))
        files << QDir(d).absoluteFilePath(file);
    files << QString::fromLatin1(kLibraryName);
    return files;
}

} // namespace

bool CallMediaLoader::load(QString *error)
{
    if (g_create)
        return true;
    QString last;
    for (const QString &file : candidates()) {
        if (file.contains(QLatin1Char('/')) && !QFileInfo::exists(file))
            continue;
        // Never unloaded: the media framework keeps threads and types alive.
        static QLibrary library;
        library.setFileName(file);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (library.load()) {
            g_create = reinterpret_cast<CreateSessionFn>(library.resolve(kCreateSessionSymbol));
            g_openCapture = reinterpret_cast<OpenCaptureFn>(library.resolve(kOpenCaptureSymbol));
            if (g_create && g_openCapture)
                return true;
            g_create = nullptr;
        }
        last = library.errorString();
    }
    if (error)
        *error = last.isEmpty() ? QStringLiteral("The call media library is missing") : last;
    return false;
}

bool CallMediaLoader::isLoaded()
{
    return g_create != nullptr;
}

std::unique_ptr<CallSession> CallMediaLoader::createSession(const SessionConfig &config,
                                                            QString *error)
{
    if (!load(error))
        return nullptr;
    return std::unique_ptr<CallSession>(g_create(&config, error));
}

std::unique_ptr<LocalCapture> CallMediaLoader::openCapture(const CaptureRequest &request,
                                                           QString *code, QString *message)
{
    QString error;
    if (!load(&error)) {
        *code = QStringLiteral("captureFailed");
        *message = error;
        return nullptr;
    }
    return std::unique_ptr<LocalCapture>(g_openCapture(&request, code, message));
}

} // namespace zel::media
