#pragma once

#include "core/pxu_input_props.h"

#include <QLabel>

#include <optional>

namespace pxu {

// The line under a field: error text in the package's error colour, help
// text in the muted text colour; hidden when there is nothing to say.
class HintText : public QLabel
{
    Q_OBJECT
public:
    explicit HintText(QWidget *parent = nullptr);
    void setHint(const std::optional<PxuHint> &hint);
    bool isError() const { return m_error; }

    // The package's one error colour (it uses no theme of the client).
    static QColor errorColor();
    // A frame style of an outlined box, red when error.
    static QString outline(const QString &selector, bool error, int radius = 4);

private:
    bool m_error = false;
};

} // namespace pxu
