#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zeldev {

struct MultipartPart
{
    QString name;
    QString fileName; // null for a plain field
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body; sets *error for a body it cannot read.
QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body,
                                    QString *error);

} // namespace zeldev
