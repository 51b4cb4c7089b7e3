#pragma once

#include "zel_widget.h"

#include <QIcon>

namespace zel {

// A QIcon of one SDK icon in one colour, for the editor's buttons.
QIcon editorIcon(const char *name, int size, const QColor &color);

// An on/off switch. A tap asks for the other state through toggled(); the
// switch changes only when its host sets it (the editor rebuilds from state).
class EditorSwitch : public ZelWidget
{
    Q_OBJECT
public:
    explicit EditorSwitch(bool checked, QString name, QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    QSize sizeHint() const override { return QSize(44, 26); }

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_checked;
};

} // namespace zel
