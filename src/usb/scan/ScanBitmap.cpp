/*
 * Keeps a page mask for one block, where bit page%8 of byte page/8 marks a page the scan covers.
 * Construction sets every bit and then clears pages according to the mode. unmark, unmarkRange and
 * keepOnly only ever clear bits, so after construction a mask can only narrow.
 */
#include "usb/scan/ScanBitmap.h"

#include "core/CeilDivide.h"
#include "schema/base/Assert.h"

namespace Tessor::usb {

ScanBitmap::ScanBitmap(int pagesPerBlock, _SCAN_PAGE_MODE mode, std::string name)
    : m_pagesPerBlock(pagesPerBlock), m_mode(mode), m_name(std::move(name))
{
    TESSOR_ASSERT(pagesPerBlock > 0);
    ScanBitmap::init();
}

bool ScanBitmap::isScan(int page) const
{
    TESSOR_ASSERT(page >= 0 && page < m_pagesPerBlock);
    return (m_flags[page / 8] >> (page % 8)) & 1;
}

int ScanBitmap::init()
{
    // The fill also sets the bits past the last page; isScan asserts the range and so never reads
    // them.
    m_flags.assign(ceilDivide(m_pagesPerBlock, 8), 0xFF);
    switch (m_mode) {
    case SCAN_PAGE_2K_ODD:
        setAsEvenOrOdd(false);
        break;
    case SCAN_PAGE_2K_EVEN:
        setAsEvenOrOdd(true);
        break;
    case SCAN_PAGE_FORMER_HALF:
        setAsFormerOrAfterOfBlk(false);
        break;
    case SCAN_PAGE_AFTER_HALF:
        setAsFormerOrAfterOfBlk(true);
        break;
    default:
        break;
    }
    return 0;
}

int ScanBitmap::myInit()
{
    return 0;
}

void ScanBitmap::setAsEvenOrOdd(bool even)
{
    // Even mode starts at page 1, so it clears the odd pages and keeps the even ones; odd mode
    // starts at 0 and clears the even ones.
    for (int page = even ? 1 : 0; page < m_pagesPerBlock; page += 2) {
        unmark(page);
    }
}

void ScanBitmap::setAsFormerOrAfterOfBlk(bool after)
{
    // Works on whole flag bytes. With 64 pages there are 8 bytes and half is 4, so the former-half
    // mode clears bytes 4 to 7, which are pages 32 to 63.
    const size_t half = m_flags.size() / 2;
    const size_t first = after ? 0 : half;
    for (size_t i = first; i < first + half; ++i) {
        m_flags[i] = 0;
    }
}

void ScanBitmap::unmark(int page)
{
    if (page >= 0 && page < m_pagesPerBlock) {
        m_flags[page / 8] &= static_cast<uint8_t>(~(1u << (page % 8)));
    }
}

void ScanBitmap::unmarkRange(int first, int last)
{
    // Both ends are inclusive, and a first page past the last clears nothing.
    for (int page = first; page <= last; ++page) {
        unmark(page);
    }
}

void ScanBitmap::keepOnly(const std::function<bool(int)>& marked)
{
    for (int page = 0; page < m_pagesPerBlock; ++page) {
        // A page the predicate accepts keeps its current bit; nothing is set again.
        if (!marked(page)) {
            unmark(page);
        }
    }
}

}  // namespace Tessor::usb
