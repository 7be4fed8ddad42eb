// The text edits of a page that show values of the settings, read from a
// profile or a device: each shows its value whole, as it was read; the
// page's rule of what may be typed cuts what the operator types or pastes,
// never what was read; and an edit that still shows what it was filled
// with gives back the very bytes it was filled with, however it shows them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QObject;

namespace Tessor::page {

// What may be typed into an edit.
struct TypingRule {
    // Of the weights of the edit's characters; 0: no limit.
    int limit = 0;
    // A character that may be typed; null: any.
    bool (*allowed)(QChar) = nullptr;
    // What a character weighs towards the limit; null: 1 each.
    int (*weight)(QChar) = nullptr;
};

// Values a page's fields cannot show as they are, each line naming its key
// and why, in the one message the page tells them in; empty for none.
QString unshownMessage(const QStringList& lines);
// Tells that message in a box once `page` is up, when there are lines.
void tellUnshown(QObject* page, const QStringList& lines);

class TextFields {
public:
    // What the operator types or pastes into `edit` is cut at the rule's
    // limit and at the first character it does not allow, the caret at the
    // cut; `typed` is told of each change the operator made.
    void watch(QLineEdit* edit, TypingRule rule, std::function<void()> typed = {});
    // Shows `bytes` of the code page in `edit` whole, for the setting `key`
    // of a field of `fieldBytes` bytes (0: of any length). Why the field
    // cannot show it as it is, or empty: a page names it at its opening.
    QString fill(QLineEdit* edit, const std::string& bytes, const std::string& key, size_t fieldBytes = 0);
    // Whether `edit` shows another text than it was last filled with.
    bool changed(const QLineEdit* edit) const;
    // The bytes `edit` stands for: those it was filled with while it shows
    // them, else its text in the code page.
    std::string bytes(const QLineEdit* edit) const;
    // The values the edits show as they were filled but cannot show whole,
    // one line each with its key.
    QStringList unshownLines() const;

private:
    struct Field {
        const QLineEdit* edit = nullptr;
        TypingRule rule;
        QString shown;  // the text before the operator's latest change
        bool isFilled = false;
        QString filled;
        std::string bytes;
        std::string key;
        QString unshown;
    };

    Field& field(const QLineEdit* edit);
    const Field* find(const QLineEdit* edit) const;
    static void cutTyped(QLineEdit* edit, const Field& field);

    // In the order the page took them, which its message keeps.
    std::vector<Field> m_fields;
};

}  // namespace Tessor::page
