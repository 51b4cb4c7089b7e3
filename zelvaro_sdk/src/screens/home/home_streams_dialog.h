#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

namespace zel {

class ZelActor;

// The workspace's streams with a star switch each: switching stars or
// un-stars the stream on the server, then hands it to the callback; tapping a
// row hands it over as it is.
class HomeStreamsDialog : public QDialog
{
    Q_OBJECT
public:
    using Callback = std::function<void(const std::shared_ptr<ZelActor> &stream)>;

    HomeStreamsDialog(QList<std::shared_ptr<ZelActor>> streams, Callback onUpdate,
                      QWidget *parent = nullptr);

    // Opens the dialog over the window of the context (not modal to the test's event loop).
    static HomeStreamsDialog *open(QWidget *context, QList<std::shared_ptr<ZelActor>> streams,
                                   Callback onUpdate);

private:
    void toggle(const std::shared_ptr<ZelActor> &stream, bool starred);

    Callback m_onUpdate;
};

} // namespace zel
