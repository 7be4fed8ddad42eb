/*
 * Drives the menu pages: each group's editor holds the menu model, fillLists mirrors it into the
 * check and order lists, and the handlers feed the operator's edits back into the editor and
 * redraw that group's frame-language picture. Showing the page snapshots the menu lists in
 * m_confirmed unless edits are pending; confirming runs the subclass's confirmMenus and snapshots
 * again, while hiding the page for another page restores the snapshot and refreshes. m_filling
 * mutes the list signals while the code itself rewrites the lists. Nothing is read or drawn until
 * OnInitDialog has set m_dpfConfig.
 */
#include "page/dpf/PageDpfMenuSetting.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "page/base/TextFields.h"
#include "page/dpf/DpfMenuScreen.h"
#include "core/CodePage.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/DpfDefaultFolders.h"
#include "platform/pelt/DeviceImage.h"
#include "utils/DpfImage.h"

namespace Tessor::page {

namespace {

QString wide(const std::wstring& text) { return QString::fromStdWString(text); }

// Collects the rows' texts in their current on-screen order, so after a drag the editor and the
// pictures get the order the operator sees.
std::vector<std::wstring> itemTexts(const QListWidget* list)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.push_back(list->item(i)->text().toStdWString());
    }
    return texts;
}

}  // namespace

PageDpfMenuSetting::PageDpfMenuSetting(const std::string& name, std::vector<DpfMenuGroupDescription> groups, int confirmId,
                                       int noticeId, QWidget* parent)
    : PageConfig(name, parent), m_noticeId(noticeId)
{
    auto* layout = new QGridLayout(this);
    // Every group is placed in the vector before any is built, so the vector does not grow while
    // buildGroup holds a reference into it; the lambdas capture the index g, not the Group.
    for (const DpfMenuGroupDescription& description : groups) {
        m_groups.emplace_back(description);
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        buildGroup(m_groups[g], int(g));
    }
    // The confirm button and the notice sit in row 1 under the menu boxes, the notice spanning
    // columns 1 and 2.
    auto* confirm = new QPushButton(QString::fromUtf8("菜单确认"), this);
    auto* notice = new QLabel(this);
    notice->setWordWrap(true);
    addControl(confirmId, confirm);
    addControl(noticeId, notice);
    layout->addWidget(confirm, 1, 0);
    layout->addWidget(notice, 1, 1, 1, 2);
    connect(confirm, &QPushButton::clicked, this, [this] { OnBnClickedMenuConfirm(); });
}

void PageDpfMenuSetting::buildGroup(Group& group, int g)
{
    auto* layout = static_cast<QGridLayout*>(this->layout());
    auto* box = new QGroupBox(QString::fromUtf8(group.description.caption), this);
    auto* boxLayout = new QGridLayout(box);
    group.checks = new QListWidget(box);
    group.exit = new QComboBox(box);
    auto* orderBox = new QGroupBox(QString::fromUtf8(group.description.orderCaption), box);
    auto* orderLayout = new QGridLayout(orderBox);
    group.order = new QListWidget(orderBox);
    // InternalMove lets the operator reorder rows by dragging; the model's rowsMoved signal,
    // connected below, reports the new order.
    group.order->setDragDropMode(QAbstractItemView::InternalMove);
    orderLayout->addWidget(group.order);
    boxLayout->addWidget(group.checks, 0, 0, 1, 2);
    boxLayout->addWidget(new QLabel(QString::fromUtf8("退出模式:"), box), 1, 0);
    boxLayout->addWidget(group.exit, 1, 1);
    boxLayout->addWidget(orderBox, 2, 0, 1, 2);
    auto* previewBox = new QGroupBox(QString::fromUtf8(group.description.previewCaption), this);
    auto* previewLayout = new QGridLayout(previewBox);
    group.preview = new QLabel(previewBox);
    group.preview->setFixedSize(pelt::DPF_SCREEN_SIZE, pelt::DPF_SCREEN_SIZE);
    previewLayout->addWidget(group.preview);
    addControl(group.description.checkListId, group.checks);
    addControl(group.description.orderListId, group.order);
    addControl(group.description.exitComboId, group.exit);
    addControl(group.description.previewId, group.preview);
    // Group 0 goes to column 0 and every later group to column 2, with all previews in column 1;
    // group 1's preview is re-added at the bottom so two previews in that one cell do not both sit
    // at the top.
    layout->addWidget(box, 0, g == 0 ? 0 : 2);
    layout->addWidget(previewBox, 0, 1, Qt::AlignTop | Qt::AlignHCenter);
    if (g == 1) {
        layout->removeWidget(previewBox);
        layout->addWidget(previewBox, 0, 1, Qt::AlignBottom | Qt::AlignHCenter);
    }

    // fillLists sets check states and rows itself, which raises these signals; m_filling keeps
    // them from being taken as the operator's edits.
    connect(group.checks, &QListWidget::itemChanged, this, [this, g] {
        if (!m_filling) {
            OnCheckChange(g);
        }
    });
    connect(group.order->model(), &QAbstractItemModel::rowsMoved, this, [this, g] {
        if (!m_filling) {
            OnOrderChange(g);
        }
    });
    // activated is raised only on a choice by the user, not when refresh sets the combo, so this
    // connection needs no m_filling guard.
    connect(group.exit, &QComboBox::activated, this, [this, g] { OnExitChange(g); });
}

std::pair<mfc::COLORREF, mfc::COLORREF> PageDpfMenuSetting::menuColours() const
{
    // Both colours are read from the state control at each call, so every render uses the colours
    // as they currently stand.
    const schema::DpfStateControl* state = m_dpfConfig->getStateControl();
    return {DpfMenuScreen::colorOf(state->BackColour), DpfMenuScreen::colorOf(state->WordColour)};
}

int PageDpfMenuSetting::language() const { return m_dpfConfig->getStateControl()->LguageSel; }

std::string PageDpfMenuSetting::workDir() const { return CodePage::fromUtf8(holder->getWorkDir()); }

// The check list stands for the whole group, since setSubMenuEnabled switches all three of group
// 1's controls together.
bool PageDpfMenuSetting::groupEnabled(int g) const { return m_groups[size_t(g)].checks->isEnabled(); }

bool PageDpfMenuSetting::OnInitDialog()
{
    m_dpfConfig = holder->getConfigInfo()->getDpfConfig();
    // Profile values come from the DpfConfig section of the DPF file; refresh fills the exit
    // combos through them.
    m_values.readFrom(schema::UsbConfiguration::instance()->getDpfFileName(), "DpfConfig");
    SetDlgItemText(m_noticeId, QString::fromStdU16String(utils::MenuConfirmNotice));
    for (Group& group : m_groups) {
        group.exit->addItems({QString::fromUtf8("返回上一级"), QString::fromUtf8("退出到图片")});
    }
    return true;
}

void PageDpfMenuSetting::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    // A snapshot is taken only when nothing is pending, so showing the page again after a
    // spontaneous hide keeps the last confirmed menus instead of the unconfirmed edits.
    if (m_dpfConfig && !m_unconfirmed) {
        keepConfirmed();
    }
    refresh();
    // The report of values that could not be shown runs once per page, after the first refresh,
    // gathering the profile's lines and each editor's entries.
    if (m_dpfConfig && !m_told) {
        m_told = true;
        QStringList unshown = m_values.unshownLines();
        for (const Group& group : m_groups) {
            unshown << group.editor.unshownEntries(m_dpfConfig, m_values);
        }
        tellUnshown(this, unshown);
    }
    // Only when the page is embedded in another window is that window set to 850 x 635.
    if (window() != this) {
        window()->resize(850, 635);
    }
}

void PageDpfMenuSetting::hideEvent(QHideEvent* event)
{
    PageConfig::hideEvent(event);
    // Left for another page, not for another window: what the operator did
    // not confirm is void, its pictures drawn again as the menus stand.
    if (event->spontaneous() || !m_unconfirmed) {
        return;
    }
    // m_confirmed holds one list per group in group order, as keepConfirmed fills it, so index g
    // restores group g's menu.
    for (size_t g = 0; g < m_groups.size(); ++g) {
        *m_dpfConfig->getMenuCfg()->getMenuList(m_groups[g].description.menu.listId) = m_confirmed[g];
    }
    // refresh then rebuilds the editors from the restored lists and redraws and rewrites the
    // frame-language pictures.
    m_unconfirmed = false;
    refresh();
}

void PageDpfMenuSetting::OnBnClickedMenuConfirm()
{
    // confirmMenus works on the same menu lists that the snapshot then keeps.
    confirmMenus();
    keepConfirmed();
}

void PageDpfMenuSetting::keepConfirmed()
{
    // Replaces the whole snapshot with one copy of each group's menu list, in group order.
    m_confirmed.clear();
    for (const Group& group : m_groups) {
        m_confirmed.push_back(*m_dpfConfig->getMenuCfg()->getMenuList(group.description.menu.listId));
    }
    m_unconfirmed = false;
}

void PageDpfMenuSetting::fillLists(Group& group)
{
    // setCheckState raises itemChanged for each new item; with m_filling set the connection in
    // buildGroup drops those.
    m_filling = true;
    const int lang = language();
    group.checks->clear();
    const std::vector<std::wstring> captions = group.editor.checkCaptions(lang);
    for (size_t i = 0; i < captions.size(); ++i) {
        auto* item = new QListWidgetItem(wide(captions[i]), group.checks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // checks() is indexed like the captions, so it must hold at least as many entries as
        // checkCaptions returns.
        item->setCheckState(group.editor.checks()[i] ? Qt::Checked : Qt::Unchecked);
    }
    group.order->clear();
    // The order list shows the editor's order captions, which renderFrameLanguage and
    // OnOrderChange later read back as text.
    for (const std::wstring& caption : group.editor.order()) {
        group.order->addItem(wide(caption));
    }
    m_filling = false;
}

void PageDpfMenuSetting::setSubMenuEnabled(bool enable)
{
    // Only group 1 is a sub-menu; with a single group there is nothing to switch.
    if (m_groups.size() > 1) {
        m_groups[1].checks->setEnabled(enable);
        m_groups[1].order->setEnabled(enable);
        m_groups[1].exit->setEnabled(enable);
    }
}

void PageDpfMenuSetting::refresh()
{
    // showEvent calls this even before OnInitDialog has set the config.
    if (!m_dpfConfig) {
        return;
    }
    for (Group& group : m_groups) {
        // Each editor is rebuilt from the config's current menu list in the frame's language
        // before its lists are filled from it.
        group.editor.rebuild(m_dpfConfig, language());
        fillLists(group);
        m_values.fill(group.exit, m_dpfConfig->getMenuCfg()->getMenuList(group.description.menu.listId)->getStyle(),
                      group.description.exitKey);
    }
    // Here the sub-menu is only disabled, when group 0's editor lacks governsOn; OnCheckChange
    // switches it both ways.
    if (!m_groups[0].editor.governsOn()) {
        setSubMenuEnabled(false);
    }
    // Rendering follows the filling of every group, since each picture is drawn from its order
    // list's rows.
    for (int g = 0; g < groupCount(); ++g) {
        renderFrameLanguage(g);
    }
}

void PageDpfMenuSetting::OnCheckChange(int g)
{
    // A disabled sub-menu ignores edits, leaving its menu list as it was.
    if (!groupEnabled(g)) {
        return;
    }
    Group& group = m_groups[size_t(g)];
    std::vector<int> checks;
    for (int i = 0; i < group.checks->count(); ++i) {
        checks.push_back(group.checks->item(i)->checkState() == Qt::Checked ? 1 : 0);
    }
    // governsOn is sampled before and after the edit; only a change on group 0 switches the
    // sub-menu, so turning governsOn off disables group 1's controls and turning it on enables
    // them.
    const bool governed = group.editor.governsOn();
    group.editor.checksChanged(m_dpfConfig, checks, language());
    m_unconfirmed = true;
    if (g == 0 && governed != group.editor.governsOn()) {
        setSubMenuEnabled(group.editor.governsOn());
    }
    // The lists are filled again from the editor, since checksChanged can change which entries the
    // order list holds.
    fillLists(group);
    renderFrameLanguage(g);
}

void PageDpfMenuSetting::OnOrderChange(int g)
{
    if (!groupEnabled(g)) {
        return;
    }
    Group& group = m_groups[size_t(g)];
    // The editor gets the caption texts in the dragged order; renderFrameLanguage reads the same
    // list, so the preview follows the drag.
    group.editor.orderChanged(m_dpfConfig, itemTexts(group.order), language());
    m_unconfirmed = true;
    renderFrameLanguage(g);
}

void PageDpfMenuSetting::OnExitChange(int g)
{
    if (groupEnabled(g)) {
        Group& group = m_groups[size_t(g)];
        // valueOr gives 0 when the combo yields no value.
        group.editor.setExitStyle(m_dpfConfig, static_cast<int>(m_values.valueOr(group.exit, 0)));
        m_unconfirmed = true;
    }
}

QImage PageDpfMenuSetting::renderFrameLanguage(int g)
{
    Group& group = m_groups[size_t(g)];
    const DpfMenuPicture& picture = group.description.picture;
    const auto [back, word] = menuColours();
    // Only group 0 redraws the shared glyphs here, and the result is discarded.
    if (g == 0) {
        (void)DpfMenuScreen::drawGlyphs(back, word, workDir());  // a glyph that cannot be saved is logged
    }
    const int lang = language();
    DpfMenuScreen screen(back, word, workDir());
    screen.separator();
    // Language 0 draws the Chinese title, 1 the English one, each at its own x; any other language
    // gets no title.
    if (lang == 0) {
        screen.title(QString::fromUtf8(picture.chineseTitle), picture.chineseTitleX);
    } else if (lang == 1) {
        screen.title(QString::fromUtf8(picture.englishTitle), picture.englishTitleX);
    }
    const std::vector<std::wstring> rows = itemTexts(group.order);
    for (size_t n = 0; n < rows.size(); ++n) {
        screen.row(int(n), wide(rows[n]), picture.rowStep);
    }
    // Only languages 0 and 1 save into a menu folder with the image name: the photo menu in
    // language 0 saves PhotoMenu.bmp to the Chinese main-menu folder with L1Photo.img; other
    // languages save the frame bitmap alone.
    if (lang == 0 || lang == 1) {
        const bool chinese = lang == 0;
        const char* folder = picture.mainMenu ? (chinese ? utils::ChineseMainMenuFolder : utils::EnglishMainMenuFolder)
                                              : (chinese ? utils::ChineseSubMenuFolder : utils::EnglishSubMenuFolder);
        screen.save(picture.frameBitmap, folder, picture.image);
    } else {
        screen.saveBitmap(picture.frameBitmap);
    }
    // The preview shows the very picture that was just saved.
    group.preview->setPixmap(QPixmap::fromImage(screen.image()));
    return screen.image();
}

QImage PageDpfMenuSetting::renderEnglish(int g)
{
    Group& group = m_groups[size_t(g)];
    const DpfMenuPicture& picture = group.description.picture;
    const auto [back, word] = menuColours();
    (void)DpfMenuScreen::drawGlyphs(back, word, workDir());  // a glyph that cannot be saved is logged
    DpfMenuScreen screen(back, word, workDir());
    screen.separator();
    // The title sits at a fixed x of 35 and the rows come from the editor's shownCaptions(1) with
    // the default row step, not from the order list; the preview is left as it is.
    screen.title(QString::fromUtf8(picture.englishTitle), 35);
    const std::vector<std::wstring> rows = group.editor.shownCaptions(1);
    for (size_t n = 0; n < rows.size(); ++n) {
        screen.row(int(n), wide(rows[n]));
    }
    screen.save(picture.englishBitmap, picture.mainMenu ? utils::EnglishMainMenuFolder : utils::EnglishSubMenuFolder,
                picture.image);
    return screen.image();
}

void PageDpfMenuSetting::buildKnum()
{
    (void)utils::buildKnumImg(workDir());  // a picture that cannot be built is logged
}

void PageDpfMenuSetting::updateSubFunctions(int g) { m_groups[size_t(g)].editor.updateSubFunctions(m_dpfConfig); }

}  // namespace Tessor::page
