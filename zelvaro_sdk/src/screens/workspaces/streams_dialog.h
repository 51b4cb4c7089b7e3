#pragma once

#include "zel_widget.h"

#include <QDialog>
#include <QList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class ZelActor;
class ZelAvatarActor;

// An on/off switch drawn from the tokens. A tap asks for the other value; the
// shown value changes only through setChecked.
class StreamSwitch : public ZelWidget
{
    Q_OBJECT
public:
    explicit StreamSwitch(bool checked, QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    QSize sizeHint() const override { return {44, 26}; }

Q_SIGNALS:
    void toggleRequested(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_checked;
};

// One stream of the dialog: avatar, title, description on at most two lines
// and the starred switch.
class StreamRow : public ZelWidget
{
    Q_OBJECT
public:
    StreamRow(std::shared_ptr<ZelActor> stream, std::function<void()> onTap,
              QWidget *parent = nullptr);

    const std::shared_ptr<ZelActor> &stream() const { return m_stream; }
    StreamSwitch *starSwitch() const { return m_switch; }
    QLabel *titleLabel() const { return m_title; }
    ZelAvatarActor *avatar() const { return m_avatar; }
    // Null when the description is empty.
    QLabel *descriptionLabel() const { return m_description; }
    // Shows the actor's starred flag again.
    void sync();

    // The text cut to at most lines lines of width, the last one ending in an ellipsis.
    static QString elideLines(const QString &text, const QFont &font, int width, int lines);

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideDescription();
    std::shared_ptr<ZelActor> m_stream;
    QLabel *m_title;
    QLabel *m_description = nullptr;
    StreamSwitch *m_switch;
    ZelAvatarActor *m_avatar = nullptr;
};

// The home's streams dialog: every stream actor of the workspace with a
// switch for its star. Switching stars or unstars the stream on the server,
// then on the shared actor, and calls the change callback; a tap on a row
// calls it without changing anything.
class StreamsDialog : public QDialog
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const std::shared_ptr<ZelActor> &)>;
    // The server call that stars or unstars a stream; it throws on failure.
    using Starrer = std::function<QCoro::Task<>(QString accId, QString actorId, bool starred)>;

    StreamsDialog(QList<std::shared_ptr<ZelActor>> streams, ChangeCallback onChange,
                  QWidget *parent = nullptr);

    // Opens the dialog over the context's window, sized from it; it deletes
    // itself when closed.
    static StreamsDialog *open(QWidget *context, QList<std::shared_ptr<ZelActor>> streams,
                               ChangeCallback onChange);
    using QDialog::open;
    // min(0.9 x width, 640) by min(0.9 x height, 800).
    static QSize sizeFor(const QSize &window);
    // Replaces the server call (tests); none restores it.
    static void setStarrer(Starrer starrer);

    const QList<StreamRow *> &rows() const { return m_rows; }

Q_SIGNALS:
    // A switch finished, changed or not (tests).
    void starFinished(bool ok);

private:
    QCoro::Task<> toggle(StreamRow *row, bool starred);

    ChangeCallback m_onChange;
    QList<StreamRow *> m_rows;
};

} // namespace zel
