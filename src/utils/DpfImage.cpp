/*
 * Converts bitmap files with pelt::toDpfImage, either one file at a time or as the KNUM glyph file
 * built from the menu glyphs. Both functions return 1 on success and 0 on failure, logging any
 * bitmap that could not be read or any glyph that did not fit.
 */
#include "utils/DpfImage.h"

#include <cstring>

#include "platform/orrin/PlatformLog.h"
#include "utils/BmpFile.h"
#include "utils/DpfDefaultFolders.h"
#include "platform/pelt/DeviceImage.h"
#include "utils/WholeFile.h"

namespace Tessor::utils {

int convertBmpToImg(const std::string& imgPath, const std::string& bmpPath)
{
    const QImage bitmap = loadBitmapFile(bmpPath);
    if (bitmap.isNull()) {
        PLATFORM_LOG(3, "cannot read the bitmap %s", bmpPath.c_str());
        return 0;
    }
    return WholeFile::write(imgPath, pelt::toDpfImage(bitmap)) ? 1 : 0;
}

namespace {

std::string underWorkDir(const std::string& workDir, const std::string& relative)
{
    // An empty work directory leaves the path relative; otherwise the two parts are joined with a
    // backslash.
    return workDir.empty() ? relative : workDir + "\\" + relative;
}

}  // namespace

int buildKnumImg(const std::string& workDir)
{
    QByteArray file(KNUM_FILE_SIZE, '\0');
    for (int i = 0; i < KNUM_GLYPHS; ++i) {
        const std::string glyphPath =
            underWorkDir(workDir, ResFolder + ("menu" + std::to_string(i)) + ".bmp");
        const QImage glyph = loadBitmapFile(glyphPath);
        if (glyph.isNull()) {
            PLATFORM_LOG(3, "cannot read the glyph %s", glyphPath.c_str());
            return 0;
        }
        const QByteArray pixels = pelt::toDpfImage(glyph);
        if (pixels.size() > KNUM_RECORD_SIZE) {
            PLATFORM_LOG(3, "the glyph %s of %dx%d does not fit its record", glyphPath.c_str(), glyph.width(),
                  glyph.height());
            return 0;
        }
        // Glyph 3, from menu3.bmp, lands at 3 times KNUM_RECORD_SIZE. A shorter image leaves the
        // rest of its record zero, and any failure stops before the file is written.
        std::memcpy(file.data() + i * KNUM_RECORD_SIZE, pixels.constData(), size_t(pixels.size()));
    }
    return WholeFile::write(underWorkDir(workDir, WeekNumFolder + std::string("KNUM.img")), file) ? 1 : 0;
}

}  // namespace Tessor::utils
