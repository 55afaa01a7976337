/*
 * Searches a document for text and replaces matches, either one at a time through the editor's
 * selection or all in one pass. The dialog at the end reads its input fields on each click and
 * hands the values to the functions above it. Those functions share no state of their own: the
 * editor's text cursor carries the current match from one step to the next. A single replacement
 * therefore acts only when the selection already is a match, and then moves on to the next one.
 * Search and replacement texts are stripped of object characters first, so typed text can neither
 * match nor insert a marker.
 */
#include "platform/wp/FindReplace.h"

#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace wp {

namespace {

// The direction is a parameter of its own because matches() and replaceIn() search forward even
// when options.backwards is set.
QTextDocument::FindFlags flagsOf(const FindOptions &o, bool backwards)
{
    QTextDocument::FindFlags flags;
    if (o.caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (o.wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    return flags;
}

// Objects and markers are single characters the user cannot type into a search.
QString searchable(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// Tells whether the selection is exactly one hit under the given options. Searching again, rather
// than comparing strings, lets the whole-word and case rules apply: with whole words on, "cat"
// selected inside "concat" is no match. The text must already have gone through searchable().
bool matches(const QTextCursor &selection, const QString &text, const FindOptions &o)
{
    if (!selection.hasSelection())
        return false;
    QTextCursor probe(selection.document());
    probe.setPosition(selection.selectionStart());
    // Forward regardless of the user's direction: the probe stands at the selection's start, and a
    // backward search from there could only find something earlier.
    const QTextCursor found = selection.document()->find(text, probe, flagsOf(o, false));
    return !found.isNull() && found.selectionStart() == selection.selectionStart() &&
           found.selectionEnd() == selection.selectionEnd();
}

// Under protection only matches inside one edit field may change.
bool mayChange(Editor &editor, const QTextCursor &match)
{
    if (!editor.formProtection())
        return true;
    // canEditHere() judges the editor's current cursor, so the match is made the selection for the
    // question and the user's cursor is put back afterwards.
    const QTextCursor keep = editor.textCursor();
    editor.setTextCursor(match);
    const bool ok = editor.canEditHere();
    editor.setTextCursor(keep);
    return ok;
}

}  // namespace

// Runs once from the start of the document to its end and returns the number of replacements;
// options.backwards has no effect. An empty allowed function permits every match.
int replaceIn(QTextDocument *text, const QString &find, const QString &replacement, const FindOptions &options,
              const std::function<bool(const QTextCursor &match)> &allowed)
{
    const QString what = searchable(find);
    if (what.isEmpty())
        return 0;
    const QTextDocument::FindFlags flags = flagsOf(options, false);
    const QString with = searchable(replacement);
    int count = 0;
    QTextCursor at(text);
    for (;;) {
        QTextCursor found = text->find(what, at, flags);
        if (found.isNull())
            break;
        if (allowed && !allowed(found)) {
            // A refused match must still be stepped over, or the same one would be found again
            // forever.
            at = found;
            at.clearSelection();
            continue;
        }
        QTextCursor first(text);
        first.setPosition(found.selectionStart());
        // charFormat() describes the character before the cursor's position, so the cursor has to
        // stand one past the start to give the format of the match's first character.
        first.setPosition(found.selectionStart() + 1, QTextCursor::KeepAnchor);
        found.insertText(with, first.charFormat());
        // Replacing "a" by "aa" in "aba" thus gives "aabaa" and a count of 2; inserted text is not
        // searched again.
        at = found;  // goes on after the inserted text
        ++count;
    }
    return count;
}

// Searches from the current selection and, if nothing follows in that direction, once more from
// the opposite end of the document. A sole occurrence that is already selected is therefore found
// again. Without a hit the editor's cursor stays where it was.
bool findNext(Editor &editor, const QString &text, const FindOptions &options)
{
    const QString what = searchable(text);
    if (what.isEmpty())
        return false;
    QTextDocument *doc = editor.document();
    const QTextDocument::FindFlags flags = flagsOf(options, options.backwards);
    QTextCursor found = doc->find(what, editor.textCursor(), flags);
    if (found.isNull()) {
        QTextCursor from(doc);
        from.movePosition(options.backwards ? QTextCursor::End : QTextCursor::Start);
        found = doc->find(what, from, flags);
    }
    if (found.isNull())
        return false;
    editor.setTextCursor(found);
    editor.ensureCursorVisible();
    return true;
}

// The first call usually just selects a match, and the next call replaces it. The result says only
// whether something was replaced, not whether another match was found. A protected match is left
// alone and the search moves on.
bool replaceSelection(Editor &editor, const QString &text, const QString &replacement, const FindOptions &options)
{
    const QString what = searchable(text);
    QTextCursor c = editor.textCursor();
    bool replaced = false;
    if (!what.isEmpty() && matches(c, what, options) && mayChange(editor, c)) {
        QTextCursor first(c.document());
        first.setPosition(c.selectionStart());
        first.setPosition(c.selectionStart() + 1, QTextCursor::KeepAnchor);
        c.insertText(searchable(replacement), first.charFormat());
        // After the insertion the cursor stands behind the new text. Going back by its length,
        // counted after stripping, keeps a backward search from finding a hit inside the
        // replacement.
        if (options.backwards)
            c.setPosition(c.position() - int(searchable(replacement).size()));
        editor.setTextCursor(c);
        replaced = true;
    }
    findNext(editor, text, options);
    return replaced;
}

int replaceEverywhere(Editor &editor, const QString &text, const QString &replacement, const FindOptions &options)
{
    QTextCursor block(editor.document());
    // The edit block joins all replacements into one undo step; the pages are refreshed only after
    // it has ended.
    block.beginEditBlock();
    const int count = replaceIn(editor.document(), text, replacement, options,
                                [&editor](const QTextCursor &match) { return mayChange(editor, match); });
    block.endEditBlock();
    if (count > 0)
        editor.refreshPages();
    return count;
}

// Returns true if at least one replacement was made while the dialog was open, by either replace
// button.
bool findReplaceDialog(QWidget *owner, Editor &editor, bool replace)
{
    QDialog d(owner);
    d.setObjectName(QStringLiteral("dlgSuchen"));
    d.setWindowTitle(replace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    auto *box = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    box->addLayout(form);
    auto *find = new QLineEdit(&d);
    find->setObjectName(QStringLiteral("eSuchen"));
    find->setMinimumWidth(280);
    form->addRow(QStringLiteral("Suchen nach:"), find);
    // Created in search mode too, though hidden, because the button handlers below read it in both
    // modes.
    auto *with = new QLineEdit(&d);
    with->setObjectName(QStringLiteral("eErsetzen"));
    if (replace)
        form->addRow(QStringLiteral("Ersetzen durch:"), with);
    else
        with->hide();
    auto check = [&d, form](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, &d);
        c->setObjectName(QLatin1String(name));
        form->addRow(QString(), c);
        return c;
    };
    QCheckBox *caseBox = check("cbGrossKlein", QStringLiteral("Groß-/Kleinschreibung beachten"));
    QCheckBox *wordBox = check("cbGanzesWort", QStringLiteral("Nur ganze Wörter"));
    QCheckBox *backBox = check("cbRueckwaerts", QStringLiteral("Rückwärts suchen"));
    auto *result = new QLabel(&d);
    result->setObjectName(QStringLiteral("lbErgebnis"));
    box->addWidget(result);
    auto *buttons = new QDialogButtonBox(&d);
    auto button = [buttons](const char *name, const QString &text) {
        // Buttons with the action role leave the dialog open, so the user can go on searching.
        auto *b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton *next = button("btWeitersuchen", QStringLiteral("&Weitersuchen"));
    QPushButton *one = button("btErsetzen", QStringLiteral("&Ersetzen"));
    QPushButton *all = button("btAlleErsetzen", QStringLiteral("&Alle ersetzen"));
    auto *close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btSchliessen"));
    one->setVisible(replace);
    all->setVisible(replace);
    next->setDefault(true);
    box->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);

    // A selection within one line is what the user wants to find.
    const QString selected = editor.textCursor().selectedText();
    // selectedText() marks paragraph ends and soft line breaks with these two characters.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) &&
        !selected.contains(QChar::LineSeparator))
        find->setText(searchable(selected));
    auto options = [&] {
        FindOptions o;
        o.caseSensitive = caseBox->isChecked();
        o.wholeWords = wordBox->isChecked();
        o.backwards = backBox->isChecked();
        return o;
    };
    auto enable = [&] {
        const bool any = !searchable(find->text()).isEmpty();
        next->setEnabled(any);
        one->setEnabled(any);
        all->setEnabled(any);
    };
    // Called once by hand, since a prefilled search text was set before the signal was connected.
    enable();
    QObject::connect(find, &QLineEdit::textChanged, &d, enable);
    const QString notFound = QStringLiteral("Der Text wurde nicht gefunden.");
    bool replacedAny = false;
    QObject::connect(next, &QPushButton::clicked, &d, [&] {
        result->setText(findNext(editor, find->text(), options()) ? QString() : notFound);
    });
    QObject::connect(one, &QPushButton::clicked, &d, [&] {
        const bool done = replaceSelection(editor, find->text(), with->text(), options());
        replacedAny = replacedAny || done;
        if (done)
            editor.refreshPages();
        // replaceSelection selects the next occurrence when there is one.
        const bool more = matches(editor.textCursor(), searchable(find->text()), options());
        // Three outcomes: a match is selected now, so the message is cleared; something was
        // replaced but no match is selected; or nothing was replaced and nothing found.
        result->setText(more ? QString() : done ? QStringLiteral("Keine weiteren Stellen.") : notFound);
    });
    QObject::connect(all, &QPushButton::clicked, &d, [&] {
        const int n = replaceEverywhere(editor, find->text(), with->text(), options());
        replacedAny = replacedAny || n > 0;
        result->setText(n == 0 ? notFound
                               : n == 1 ? QStringLiteral("1 Stelle ersetzt.")
                                        : QStringLiteral("%1 Stellen ersetzt.").arg(n));
    });
    // The handlers hold references to local variables, so this call must not return before the
    // dialog is finished.
    ui::Presenter::instance().execDialog(&d);
    return replacedAny;
}

}  // namespace wp
