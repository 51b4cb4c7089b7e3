/*
 * Builds identifiers from 4 bytes of seconds, 3 of the machine, 2 of the process and 3 of a
 * counter, then writes them as text. The seconds go first, highest byte first, and the digits
 * ascend in character order, so texts sort by second. The counter is atomic, so concurrent calls
 * draw different values.
 */
#include "api/http/xid.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSysInfo>

#include <atomic>

namespace zel {

namespace {

QByteArray machineBytes()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return QCryptographicHash::hash(id, QCryptographicHash::Md5).left(3);
}

} // namespace

QString xidText(const QByteArray &raw)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    // 96 bits in 5-bit groups: 19 full groups and 1 bit, padded to 20 groups.
    QString out;
    out.reserve(20);
    int buffer = 0;
    int bits = 0;
    for (char c : raw) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        // Up to 4 bits stay for the next byte; the mask hides those already written.
        while (bits >= 5) {
            out.append(QLatin1Char(digits[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    // Of 12 bytes one bit is left: shifted by 4 it gives 0 or 16, so the text ends in "0" or "g".
    if (bits > 0)
        out.append(QLatin1Char(digits[(buffer << (5 - bits)) & 31]));
    return out;
}

QString newXid()
{
    static const QByteArray machine = machineBytes();
    static std::atomic<quint32> counter{QRandomGenerator::global()->generate() & 0xFFFFFF};
    const quint32 seconds = quint32(QDateTime::currentSecsSinceEpoch());
    const quint16 pid = quint16(QCoreApplication::applicationPid());
    // Only 24 bits are used, so 0xFFFFFF is followed by 0.
    const quint32 count = counter.fetch_add(1) & 0xFFFFFF;
    QByteArray raw;
    raw.reserve(12);
    for (int shift = 24; shift >= 0; shift -= 8)
        raw.append(char((seconds >> shift) & 0xFF));
    raw.append(machine);
    raw.append(char(pid >> 8)).append(char(pid & 0xFF));
    for (int shift = 16; shift >= 0; shift -= 8)
        raw.append(char((count >> shift) & 0xFF));
    return xidText(raw);
}

} // namespace zel
