#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// The page of a file without a viewer (or whose preview could not be had):
// the file glyph, the title when there is one, and why nothing is shown.
class NoPreview : public ZelWidget
{
    Q_OBJECT
public:
    explicit NoPreview(QString title, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *headingLabel() const { return m_heading; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_heading;
    QLabel *m_hint;
};

// A page that loads before it shows: a centred progress ring until then.
class PreviewLoading : public ZelWidget
{
    Q_OBJECT
public:
    explicit PreviewLoading(QWidget *parent = nullptr);
};

} // namespace zel
