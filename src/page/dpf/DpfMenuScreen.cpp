/*
 * Draws photo-frame screens into one in-memory image through a device context made over it. The
 * constructor sets the colours and the menu font, then clears to the background; clear, separator,
 * title, row and text paint into the image, and saveBitmap or save write it under the working
 * folder's resource folder. The key-number glyphs are small separate images: drawGlyphs writes
 * them as files and row reads them back, so a row shows no glyph until its file exists.
 */
#include "page/dpf/DpfMenuScreen.h"

#include "utils/BmpFile.h"
#include "utils/DpfDefaultFolders.h"
#include "platform/pelt/DeviceImage.h"
#include "utils/DpfImage.h"

namespace Tessor::page {

using mfc::COLORREF;

namespace {

// The faces the frame's pictures are drawn with: a Chinese face for
// captions and arrows, a bold sans for the key digits.
const char kCaptionFace[] = "WenQuanYi Micro Hei";
const char kDigitFace[] = "DejaVu Sans";

// An empty working folder leaves the relative path unchanged; otherwise the two are joined with a
// backslash, the system's form.
std::string join(const std::string& workDir, const std::string& relative)
{
    return workDir.empty() ? relative : workDir + "\\" + relative;
}

}  // namespace

DpfMenuScreen::DpfMenuScreen(COLORREF back, COLORREF word, const std::string& workDir)
    : m_image(pelt::newDpfScreen()), m_back(back), m_word(word), m_workDir(workDir)
{
    // Made only after m_image exists, since the context draws into it; the default menu font and
    // opaque mode set here are what cellText restores after each text.
    m_dc = std::make_unique<mfc::CDC>(&m_image);
    m_dc->SetPenColor(word);
    m_dc->SetTextColor(word);
    m_dc->SetBkColor(back);
    m_dc->SetBkMode(mfc::OPAQUE);
    m_dc->SelectFont(font());
    clear();
}

QFont DpfMenuScreen::font(int pixels, int weight)
{
    QFont font(kCaptionFace);
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

COLORREF DpfMenuScreen::colorOf(int32_t stored)
{
    const uint32_t value = static_cast<uint32_t>(stored);
    // Swaps the red and blue bytes and drops the top byte: 0x00112233 gives 0x11 | 0x2200 |
    // 0x330000 = 0x00332211.
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
}

QImage DpfMenuScreen::glyph(int number, COLORREF back, COLORREF word)
{
    QImage image(GLYPH_WIDTH, GLYPH_HEIGHT, QImage::Format_RGB32);
    mfc::CDC dc(&image);
    dc.FillRect(0, 0, GLYPH_WIDTH, GLYPH_HEIGHT, back);
    dc.SetTextColor(word);
    dc.SetBkColor(back);
    // Numbers 0 to 9 are bold digits in the digit face; 10 is drawn as an up arrow and any larger
    // number as a down arrow, both in the menu font.
    if (number < 10) {
        QFont digits(kDigitFace);
        digits.setPixelSize(12);
        digits.setBold(true);
        dc.SelectFont(digits);
        dc.TextOut(3, -1, QString::number(number));
    } else {
        dc.SelectFont(font());
        dc.TextOut(0, 0, number == 10 ? QString(QChar(0x2191)) : QString(QChar(0x2193)));
    }
    dc.SetPenColor(word);
    // The outline runs through (13, 12), the last column and row of the 14 x 13 glyph, so the
    // frame lies on the image's edge.
    dc.MoveTo(0, 0);
    dc.LineTo(0, 12);
    dc.LineTo(13, 12);
    dc.LineTo(13, 0);
    dc.LineTo(0, 0);
    return image;
}

bool DpfMenuScreen::drawGlyphs(COLORREF back, COLORREF word, const std::string& workDir)
{
    bool written = true;
    for (int n = 0; n < GLYPHS; ++n) {
        const std::string name = std::string(utils::ResFolder) + "menu" + std::to_string(n) + ".bmp";
        // The save comes before `&& written`, so every glyph is still written after an earlier one
        // failed; the result is false if any failed.
        written = utils::saveBitmapFile(glyph(n, back, word), join(workDir, name)) != 0 && written;
    }
    return written;
}

std::string DpfMenuScreen::underWorkDir(const std::string& relative) const { return join(m_workDir, relative); }

void DpfMenuScreen::clear() { m_dc->FillRect(0, 0, pelt::DPF_SCREEN_SIZE, pelt::DPF_SCREEN_SIZE, m_back); }

void DpfMenuScreen::separator()
{
    m_dc->MoveTo(0, SEPARATOR_Y);
    m_dc->LineTo(pelt::DPF_SCREEN_SIZE - 1, SEPARATOR_Y);
}

void DpfMenuScreen::cellText(int x, int y, const QString& text, const QFont& font)
{
    // The cell is as high as the font's pixel size, as the frame's fonts
    // are measured; the face's own line height would reach the separator.
    m_dc->SelectFont(font);
    m_dc->FillRect(x, y, x + m_dc->GetTextExtent(text).width(), y + font.pixelSize(), m_back);
    m_dc->SetBkMode(mfc::TRANSPARENT);
    // Drawn transparently over the box just filled, then opaque mode is restored for the drawing
    // that follows.
    m_dc->TextOut(x, y, text);
    m_dc->SetBkMode(mfc::OPAQUE);
}

void DpfMenuScreen::title(const QString& text, int x)
{
    // Clears the band above the separator even when no title is given, so an empty text only
    // blanks the old title.
    m_dc->FillRect(0, 0, pelt::DPF_SCREEN_SIZE, SEPARATOR_Y, m_back);
    if (!text.isEmpty()) {
        cellText(x, TITLE_Y, text, font());
    }
}

void DpfMenuScreen::row(int index, const QString& caption, int step)
{
    // Row 2 with the default step sits at 17 + 16 * 2 = 49; row 0 shows glyph file "menu1.bmp", so
    // the key numbers count from 1.
    const int y = FIRST_ROW_Y + step * index;
    const QImage number =
        utils::loadBitmapFile(underWorkDir(std::string(utils::ResFolder) + "menu" + std::to_string(index + 1) + ".bmp"));
    // A glyph file that is missing or unreadable leaves only the caption drawn.
    if (!number.isNull()) {
        m_dc->BitBlt(GLYPH_X, y, number.width(), number.height(), number, 0, 0);
    }
    cellText(CAPTION_X, y, caption, font());
}

void DpfMenuScreen::text(int x, int y, const QString& text, const QFont& font) { cellText(x, y, text, font); }

bool DpfMenuScreen::saveBitmap(const std::string& bmpName) const
{
    return utils::saveBitmapFile(m_image, underWorkDir(std::string(utils::ResFolder) + bmpName)) != 0;
}

bool DpfMenuScreen::save(const std::string& bmpName, const std::string& imgFolder, const std::string& imgName) const
{
    // The bitmap is written first because the conversion reads that very file; when it fails, no
    // picture file is attempted.
    if (!saveBitmap(bmpName)) {
        return false;
    }
    return utils::convertBmpToImg(underWorkDir(imgFolder + imgName),
                                  underWorkDir(std::string(utils::ResFolder) + bmpName)) != 0;
}

}  // namespace Tessor::page
