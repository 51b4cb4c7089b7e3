/*
 * Builds one page that shows the markup renderer twice, first on a long sample of the dialect and
 * then on a short message. The sample text is a single literal into which a generated picture is
 * inserted as a data address, so everything it displays comes from this code. DetailsContent
 * receives the raw markup, and its second argument switches between the full and the compact form.
 */
#include "gallery_rich_text.h"

#include "kit_section_label.h"
#include "widgets/rich_text/details_content.h"

#include <QBuffer>
#include <QImage>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// A small inline picture, so the page needs no server.
QString pictureAddress()
{
    // A new QImage has uninitialised pixels, hence the fill. The 96 by 40 size is repeated in the
    // imgsrc tag of tourText, so change both together.
    QImage image(96, 40, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0xA0, 0xE0));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}

// The text passes through arg(), which replaces each occurrence of the lowest numbered place
// marker, here %1. Sample text with a percent sign before a digit could therefore be altered. The
// blank lines inside the md block matter too: the first ends the table before the task list
// starts.
QString tourText()
{
    return QStringLiteral(
               "[h1]Heading one[/h1][h2]Heading two[/h2][h3]Heading three[/h3]"
               "[b]Bold[/b], [i]italic[/i], [u]underlined[/u], [s]struck[/s], [icode]inline "
               "code[/icode], [color=#d03030]red[/color], [bg=#ffe680]highlighted[/bg], "
               "[size=18]larger[/size], [span style=\"font-weight: bold; color: #3060c0\"]a "
               "span[/span], [url=https://example.org]a link[/url], a bare www.example.org and "
               "team@example.org.\n"
               "[ul][*]first item[*]second item[/ul][ol=3][*]third[*]fourth[/ol]"
               "[blockquote]A quoted paragraph with its bar.[/blockquote][hr]"
               "Chips: [user=3]Chiara Rossi[/user] [actor=acme-event-kickoff]Project "
               "kickoff[/actor] [file=plan.txt]plan.txt[/file] [smarttag]release[/smarttag] "
               "[quote=1]quoted[/quote]\n"
               "[imgsrc=%1 width=96 height=40]picture[/imgsrc]\n"
               "[code=cpp]\nint main()\n{\n    return 0;\n}\n[/code]"
               "[md]| Step | Owner |\n|---|---|\n| Draft | Ann |\n\n- [x] agenda\n- [ ] "
               "minutes\n\n~~old~~ **new**[/md]"
               "<b>legacy bold</b> <em>emphasis</em><br>next line")
        .arg(pictureAddress());
}

} // namespace

QWidget *richTextPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    column->addWidget(new KitSectionLabel(QStringLiteral("Description")));
    auto *description = new DetailsContent(tourText(), false);
    // The minimum heights here and on the message reserve room for the text, so they may need
    // raising when a sample grows.
    description->setMinimumHeight(900);
    column->addWidget(description);
    column->addWidget(new KitSectionLabel(QStringLiteral("Message, compact")));
    auto *message =
        new DetailsContent(QStringLiteral("[h2]Compact heading[/h2][b]Heads up:[/b] build is "
                                          "[color=green]green[/color], see https://example.org/ci"),
                           true);
    message->setMinimumHeight(90);
    column->addWidget(message);
    return page;
}

} // namespace zel::gallery
