// The controls of a page that show numbers of the settings, read from a
// profile or a device: lists, groups of radio buttons, sliders, spin boxes,
// check boxes and number edits. Each is filled with the value its key was
// read with; while it shows what it was filled with it gives back that very
// value, whatever of it the control could show, and a value it cannot show
// as it is (no entry of its list, outside its range, no whole number of the
// edit's unit, a number its profile writes in another form) is named with
// its key as the page opens. Filling raises none
// of the control's signals: only the operator's changes reach the page.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "page/base/NumberEdit.h"

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QObject;
class QSpinBox;

namespace Tessor::page {

class ValueFields {
public:
    // The profile and section the values are read from: a number its line
    // writes in another form than the station writes it ("0x1234", "01",
    // "+7") is named too. None for values of no profile.
    void readFrom(const std::string& fileName, const std::string& section);

    // Entry n of `list` stands for value `entries[n]`; for value n without them.
    QString fill(QComboBox* list, int64_t value, const std::string& key, std::vector<int64_t> entries = {});
    // The button of id n of `group` stands for value n.
    QString fill(QButtonGroup* group, int64_t value, const std::string& key);
    QString fill(QAbstractSlider* slider, int64_t value, const std::string& key);
    QString fill(QSpinBox* box, int64_t value, const std::string& key);
    // Checked for 1, clear for 0.
    QString fill(QAbstractButton* box, int64_t value, const std::string& key);
    // The edit shows `value` in whole `unit`s, written in `digits`.
    QString fill(QLineEdit* edit, int64_t value, const std::string& key, Digits digits = Digits::DECIMAL,
                 int64_t unit = 1);

    // Whether `control` shows another state than it was last filled with;
    // one never filled counts as changed.
    bool changed(const QObject* control) const;
    // What `control` shows now is the page's own figure (a plugged device's
    // size), not the operator's change: it counts as unchanged and stands
    // for the value it was filled with until the operator changes it.
    void shownByPage(const QObject* control);
    // Whether `control` shows the very state it was filled with, no figure
    // of the page's in its place.
    bool showsFilled(const QObject* control) const;
    // The value `control` stands for: the one it was filled with while it
    // shows it, else the one it shows; none for a list without a choice or
    // an edit without a number.
    std::optional<int64_t> value(const QObject* control) const;
    // `control`'s value, or `fallback` when it stands for none.
    int64_t valueOr(const QObject* control, int64_t fallback) const { return value(control).value_or(fallback); }
    // The values filled that their controls cannot show, one line each with
    // its key, of the controls still showing them.
    QStringList unshownLines() const;
    // The line naming value `read` of `key`, which a control shows as a part
    // of it (a row of a list), for `why` it cannot show it or for a number
    // its profile writes in another form; empty for neither.
    QString unshownLine(const std::string& key, int64_t read, const QString& why) const;

private:
    struct Field {
        const QObject* control = nullptr;
        std::string key;
        int64_t read = 0;
        // The value as its line writes it.
        QString written;
        // What the control shows, told apart from any other state of it.
        std::function<QString()> state;
        // The value the control shows; none for no value.
        std::function<std::optional<int64_t>()> shown;
        QString filledState;
        // The state the control is counted unchanged in is the page's figure.
        bool byPage = false;
        QString unshown;
    };

    // Records `control` as filled with `read` once the caller set it, and
    // tells `why` it cannot show it when it shows another value.
    QString filled(const QObject* control, const std::string& key, int64_t read, std::function<QString()> state,
                   std::function<std::optional<int64_t>()> shown, const std::function<QString()>& why);
    template <typename Fields>
    static auto* findIn(Fields& fields, const QObject* control);
    const Field* find(const QObject* control) const;
    Field* find(const QObject* control);
    // `key`'s value as its line writes it, when that is another form than
    // the station writes `read` in.
    std::optional<QString> writtenOtherwise(const std::string& key, int64_t read) const;
    static QString otherForm();
    static QString line(const std::string& key, const QString& written, const QString& why);
    // A slider or a spin box: its value, brought within its range.
    template <typename Ranged>
    QString fillRanged(Ranged* control, int64_t value, const std::string& key);

    // In the order the page filled them, which its message keeps.
    std::vector<Field> m_fields;
    std::string m_fileName;
    std::string m_section;
};

}  // namespace Tessor::page
