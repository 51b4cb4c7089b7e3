#pragma once

#include "zel_widget.h"

#include <QList>

namespace zel {

// One label and value line of an information box.
class InfoRow : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 112;
    InfoRow(QString label, QWidget *value, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    QWidget *value() const { return m_value; }

private:
    QString m_label;
    QWidget *m_value;
};

// Information rows one under the other in a section card; their texts can be
// selected and copied.
class InfoBox : public ZelWidget
{
    Q_OBJECT
public:
    explicit InfoBox(QList<InfoRow *> rows, QWidget *parent = nullptr);
    const QList<InfoRow *> &rows() const { return m_rows; }

private:
    QList<InfoRow *> m_rows;
};

} // namespace zel
