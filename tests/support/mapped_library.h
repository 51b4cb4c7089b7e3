#pragma once

#include <QFile>
#include <QString>

namespace zeltest {

// Whether a shared library whose file name starts with "lib" + name is mapped
// into the process (this one by default), read from the process's memory map.
inline bool libraryMapped(const QString &name, qint64 pid = 0)
{
    QFile maps(pid > 0 ? QStringLiteral("/proc/%1/maps").arg(pid)
                       : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = "/lib" + name.toUtf8();
    return maps.readAll().contains(needle);
}

} // namespace zeltest
