#pragma once

#include "models/attachment.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace zel {

class ZelActor;

// The attachments section of the details tab: loaded once (up to 100), the
// first five as rows that open the media viewer, and "All files" that opens
// the attachments page. Nothing is shown while there are none.
class DetailsAttachments : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kLimit = 100;
    static constexpr int kRows = 5;

    explicit DetailsAttachments(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);

    const QList<Attachment> &attachments() const { return m_attachments; }
    QList<QWidget *> rows() const { return m_rows; }
    QPushButton *allFilesButton() const { return m_all; }
    // The section's title text, empty while hidden.
    QString title() const { return m_title; }
    // The glyph of an attachment's kind.
    static QString iconFor(const Attachment &attachment);

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    void rebuild();

    std::shared_ptr<ZelActor> m_actor;
    QList<Attachment> m_attachments;
    QVBoxLayout *m_column;
    QWidget *m_section = nullptr;
    QList<QWidget *> m_rows;
    QPushButton *m_all = nullptr;
    QString m_title;
};

} // namespace zel
