#pragma once

#include "screens/chat/send_field_parent_model.h"
#include "zel_widget.h"

#include <functional>

class QHBoxLayout;
class QLabel;

namespace zel {

class AttachmentPreview;
class ComposerButton;
class ZelIcon;

// The context bar above the composer: what the next send refers to (the
// message replied to, the message being edited, or the picked files). An icon
// by type; a block with an accent stripe on its start side holding the title,
// a one-line preview and the 64 px tiles of the files; the close button, which
// reports "close_preview" with the type's name and then calls back.
class SendFieldParent : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kTileSize = 64;

    SendFieldParent(SendFieldParentModel model, std::function<void()> onClose,
                    QWidget *parent = nullptr);

    const SendFieldParentModel &model() const { return m_model; }
    static QString iconFor(SendFieldParentType type);
    // The title's text (empty when there is none) and the preview's.
    QString titleText() const { return m_titleText; }
    QString previewText() const { return m_previewText; }
    QList<AttachmentPreview *> tiles() const { return m_tiles; }
    ComposerButton *closeButton() const { return m_close; }
    // The accent stripe on the start side of the text block.
    QRect stripeRect() const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void close();
    void elide();
    void placeText();

    SendFieldParentModel m_model;
    std::function<void()> m_onClose;
    ZelIcon *m_icon;
    QWidget *m_block;
    QLabel *m_title;
    QLabel *m_preview;
    QWidget *m_filesRow = nullptr;
    QList<AttachmentPreview *> m_tiles;
    ComposerButton *m_close;
    QString m_titleText;
    QString m_previewText;
};

} // namespace zel
