#pragma once

#include "widgets/kit_empty_state.h"
#include "widgets/zel_widget.h"

#include <QPlainTextEdit>

#include <functional>
#include <optional>

class QPushButton;

namespace zel {

class AppLocalizations;

// Why a transcript shows no line.
enum class TranscriptEmptyKind { noCall, waiting, failed };

// The icon, heading and description of an empty transcript, with a "Try
// again" button when a retry is given (tracked as the retry of the surface
// "transcript").
class TranscriptEmptyState : public KitEmptyState
{
    Q_OBJECT
public:
    TranscriptEmptyState(const AppLocalizations &t, QString iconPath, TranscriptEmptyKind kind,
                         std::function<void()> retry = {}, QWidget *parent = nullptr);
    TranscriptEmptyKind kind() const { return m_kind; }
    QPushButton *retryButton() const { return m_retry; }

private:
    TranscriptEmptyKind m_kind;
    QPushButton *m_retry = nullptr;
};

// A choice chip of the speaker filter, without a check mark.
class TranscriptSpeakerChip : public ZelWidget
{
    Q_OBJECT
public:
    TranscriptSpeakerChip(QString label, std::optional<qint64> userId, bool selected,
                          std::function<void()> onTap, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    std::optional<qint64> userId() const { return m_userId; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Runs the chip's choice, as a click does.
    void choose();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    std::optional<qint64> m_userId;
    bool m_selected;
    std::function<void()> m_onTap;
};

// A square icon button of 44 logical px with a tooltip; filled in the accent
// colour when asked.
class TranscriptIconButton : public ZelWidget
{
    Q_OBJECT
public:
    TranscriptIconButton(QString iconPath, QString tooltip, std::function<void()> onTap,
                         bool filled = false, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_icon;
    bool m_filled;
    std::function<void()> m_onTap;
};

// The actions of one line in a bottom sheet: "copy" and "share", each a row
// with its icon; choosing one runs onChoice with its key.
class TranscriptLineActions : public ZelWidget
{
    Q_OBJECT
public:
    explicit TranscriptLineActions(std::function<void(const QString &)> onChoice,
                                   QWidget *parent = nullptr);
    QList<QPushButton *> rows() const { return m_rows; }

private:
    QList<QPushButton *> m_rows;
};

// A text field of one to four lines that grows with its text; Return
// submits, Shift+Return breaks the line.
class GrowingTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit GrowingTextField(QString hint, QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void submitted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fit();
};

} // namespace zel
