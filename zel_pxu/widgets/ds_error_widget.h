#pragma once

#include <QWidget>

class QLabel;

namespace pxu {

// The error panel of a component or page that could not be built: the literal
// key "error_build" over the message, both centred, plain text.
class DSErrorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DSErrorWidget(const QString &message, QWidget *parent = nullptr);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace pxu
