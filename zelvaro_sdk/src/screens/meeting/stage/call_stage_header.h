#pragma once

#include "widgets/zel_widget.h"

#include <QMargins>

#include <functional>

class QLabel;
class QHBoxLayout;

namespace zel {

class ZelGlass;

// A borderless icon button of the stage: the icon in white, a tooltip, and a
// tap (mouse, Space or Return) that runs the action.
class CallStageIconButton : public ZelWidget
{
    Q_OBJECT
public:
    CallStageIconButton(QString icon, int size, int iconSize, QString tooltip,
                        std::function<void()> action, QWidget *parent = nullptr);
    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_iconSize;
};

// A 44 x 44 icon button in a round stage glass pill; reports its control name
// to the meeting control telemetry before running the action.
class CallGlassIconButton : public ZelWidget
{
    Q_OBJECT
public:
    CallGlassIconButton(QString icon, QString tooltip, std::function<void()> action,
                        QString controlName, QWidget *parent = nullptr);
    CallStageIconButton *button() const { return m_button; }
    QString controlName() const { return m_control; }

private:
    QString m_control;
    CallStageIconButton *m_button;
};

// A round stage glass pill without shadow around a child; texts inside read in
// white label-medium.
class CallPlate : public ZelWidget
{
    Q_OBJECT
public:
    CallPlate(QWidget *child, QMargins inset, QWidget *parent = nullptr);

protected:
    void applyTheme() override;

private:
    QWidget *m_child;
};

// The stage's header: a glass pill of the optional back button, the title
// and a status line behind an indicator, then the action views.
class CallStageHeader : public ZelWidget
{
    Q_OBJECT
public:
    CallStageHeader(QString title, QString status, QWidget *indicator, std::function<void()> onBack,
                    QList<QWidget *> actions, QWidget *parent = nullptr);

    // The pill's inner padding: a back button moves the start in to 4.
    static QMargins pillPadding(bool hasBack);

    void setTitle(const QString &title);
    void setStatus(const QString &status);
    // Replaces the indicator; none brings back the default dot.
    void setIndicator(QWidget *indicator);
    QString status() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *statusLabel() const { return m_status; }
    CallStageIconButton *backButton() const { return m_back; }
    ZelGlass *pill() const { return m_pill; }
    QWidget *indicator() const { return m_indicator; }
    const QList<QWidget *> &actions() const { return m_actions; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    ZelGlass *m_pill;
    CallStageIconButton *m_back = nullptr;
    QLabel *m_title;
    QLabel *m_status;
    QHBoxLayout *m_statusRow;
    QWidget *m_indicator = nullptr;
    QList<QWidget *> m_actions;
};

} // namespace zel
