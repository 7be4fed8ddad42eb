// The progress control of a channel: draws its own bar and its state line,
// wrapped where the control is high enough for more lines.
// GUI thread only: reports from other threads come through the channel.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "platform/mfc/ColorRef.h"
#include "schema/base/Sptr.h"
#include "schema/event/ProgressInfo.h"

namespace Tessor::page {

class UProgressInfoCtrl : public QWidget {
public:
    explicit UProgressInfoCtrl(QWidget* parent = nullptr);

    // The height that holds `lines` lines of the state text.
    static int heightForLines(int lines);

    void setProgressInfo(const Sptr<schema::ProgressInfo>& report);
    // `shortenable`, a piece of `text` (a failure's cause), is what gives
    // way when the line is too long for the control: the line is kept whole
    // for whoever reads it again.
    void setStateText(const QString& text, const QString& shortenable = QString());
    void setEmptyBar(bool empty);
    void setFullBar(bool full);
    const QString& getStateText() const;
    int getCurrent() const;
    int getTotal() const;
    bool isEmptyBar() const;
    bool isFullBar() const;
    // The share of the width the bar fills, as painting draws it.
    double barFraction() const;

    mfc::COLORREF markedColour = 0x780000;
    mfc::COLORREF barColour = 0xDC0000;
    mfc::COLORREF backgroundColour = 0x9A9A9A;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicks go on to the page, which tells the channel's parts apart.
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_emptyBar = true;
    bool m_fullBar = false;
    QString m_stateText;
    QString m_shortenable;
    QString m_errorsWord;
    QFont m_font;
    int m_current = 0;
    int m_total = 1;
};

}  // namespace Tessor::page
