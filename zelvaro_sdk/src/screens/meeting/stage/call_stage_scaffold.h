#pragma once

#include "widgets/zel_widget.h"

#include <QBoxLayout>
#include <QSize>

#include <optional>

namespace zel {

// The stage's vertical gradient behind a child.
class CallStageBackground : public QWidget
{
    Q_OBJECT
public:
    explicit CallStageBackground(QWidget *child = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A stage page: the header (inset 12, 8, 12, 8) over the body, on the stage
// background, in the dark theme whatever the application's.
class CallStageScaffold : public QWidget
{
    Q_OBJECT
public:
    CallStageScaffold(QWidget *header, QWidget *body, QWidget *parent = nullptr);

    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }
    // Puts a new body in place of the old one, which is deleted.
    void setBody(QWidget *body);
    void setHeader(QWidget *header);

private:
    QVBoxLayout *m_column;
    QWidget *m_header;
    QWidget *m_body;
};

// The call controls in a row or column, 8 apart when compact and 12
// otherwise; in a stage glass pill or on a blurred panel.
class CallControlsDock : public ZelWidget
{
    Q_OBJECT
public:
    CallControlsDock(QList<QWidget *> controls, Qt::Orientation direction, bool glass,
                     std::optional<QSize> limits = std::nullopt, bool compact = false,
                     QWidget *parent = nullptr);

    static int spacing(bool compact) { return compact ? 8 : 12; }
    static int inset(bool glass, bool compact) { return glass && !compact ? 12 : 8; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_glass;
};

} // namespace zel
