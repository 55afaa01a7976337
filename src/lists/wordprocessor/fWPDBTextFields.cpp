// The word processor's fields and text modules: the field palettes, choice
// fields and texts, modules inserted, searched and expanded from short codes,
// and the keys and clicks in the text.

#include "lists/wordprocessor/fWPDBText.h"
#include "lists/wordprocessor/WPMerge.h"

#include "core/ZLProg.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/FindReplace.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMarkierung.h"
#include "reportcards/fWPFeldPaletten.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

void TfrmWPDBText::CloseFieldPalettes()
{
    FPaletten.schliessen();
}

// The palette can be asked for repeatedly. If the same button comes back, Qt::UniqueConnection
// refuses a second connection, so one click fills the fields once.
void TfrmWPDBText::ShowDataFieldPalette()
{
    TfrmWPDatenfeld *palette = FPaletten.datenfeld(this, wpt1);
    // Runs after the palette's own insert: the new field shows the current pupil's value.
    connect(palette->btEinfuegen, &QPushButton::clicked, this, &TfrmWPDBText::FelderDesSchuelersZeigen,
            Qt::UniqueConnection);
    palette->zeigen();
}

void TfrmWPDBText::FelderDesSchuelersZeigen()
{
    // The cursor is carried along by the document while the fields are filled.
    const QTextCursor behalten = wpt1->textCursor();
    // Filling in values is display, not an edit. The flag is put back after the merge, so an
    // unchanged text does not become a changed one and a pending change is not forgotten.
    const bool modified = wpt1->isModified();
    FWritten.merge(wpt1->wpDocument(), &WPMergeFields);
    wpt1->setModified(modified);
    wpt1->setTextCursor(behalten);
    wpt1->refreshPages();
    wpt1->viewport()->update();
}

void TfrmWPDBText::ShowFormFieldPalette()
{
    CloseFieldPalettes();
    // The option has to be set before UpdateView for the view to pick it up. Nothing here switches
    // it off again when the palette closes.
    WPTAnsichtOptionen.ShowFields = true;
    UpdateView();
    // The form fields the text has already are offered first.
    QStringList names;
    // No name can start with two of these prefixes, so the inner loop appends a name at most once:
    // "Note_Mathe" is taken once, "Name" not at all.
    for (const QString &name : wp::fieldNames(wpt1->wpDocument()))
        for (const char *prefix : {"Text_", "Note_", "Fach_", "Kurs_"})
            if (name.startsWith(QLatin1String(prefix)))
                names.append(name);
    TfrmWPFormularfeld *palette = FPaletten.formularfeld(this, wpt1);
    palette->SetNamen(names);
    palette->zeigen();
}

void TfrmWPDBText::ShowCheckBoxPalette()
{
    wpt1->viewport()->update();
    FPaletten.ankreuzfeld(this, wpt1)->zeigen();
}

// The object's name is what objectClicked compares with, so the two must stay the same.
// textCursor() returns a copy; setting it back moves the editor's own cursor along with the
// insertion.
void TfrmWPDBText::InsertTextBlockField()
{
    QTextCursor c = wpt1->textCursor();
    wp::insertTextObject(c, wp::TextObject{QStringLiteral("TEXTBLOCKAUSWAHLFELD"), QString(), QString()});
    wpt1->setTextCursor(c);
    wpt1->setModified(true);
    wpt1->refreshPages();
}

void TfrmWPDBText::InsertChoiceText()
{
    CloseFieldPalettes();
    if (InsertAuswahltext(*wpt1)) {
        wpt1->setModified(true);
        wpt1->refreshPages();
    }
}

// Serves both the module chosen with InsertTextModule and the click on a text block field. An
// empty text counts as nothing chosen and leaves the document unmodified. Whether the text goes in
// formatted or plain is read from its content, as no flag comes with it.
void TfrmWPDBText::insertModuleText(const QString &text)
{
    if (text.isEmpty())
        return;
    const bool ok = wp::isRichText(text.toUtf8()) ? wpt1->insertFormatted(text.toUtf8()) : wpt1->insertText(text);
    if (ok) {
        wpt1->setModified(true);
        wpt1->refreshPages();
        UpdateStatus();
    }
}

void TfrmWPDBText::InsertTextModule()
{
    if (!gTextbausteine)
        return;
    insertModuleText(gTextbausteine->GetTB().Text);
    wpt1->setFocus();
}

// The checks run from left to right, so the password is asked for only when there is a module
// table to store into. An empty optional from TBTextAusAuswahl ends the command before the storing
// dialog opens.
bool TfrmWPDBText::SaveSelectionAsTextModule(bool formatted)
{
    if (!gTextbausteine || !gProg || !gProg->CheckPWAdmin())
        return false;
    const std::optional<QString> text = TBTextAusAuswahl(this, QStringLiteral("Als Textbaustein speichern"), *wpt1, formatted);
    return text && gTextbausteine->DLGTBNewFromText(QString(), *text, QString(), 0, false, this);
}

// The menu is created once and belongs to the window, but its entries are rebuilt on each call,
// because their state depends on the selection, the clipboard and the cursor. clear() deletes the
// earlier entries, so don't keep pointers to them between calls.
QMenu *TfrmWPDBText::textMenu()
{
    if (!pmText) {
        pmText = new QMenu(this);
        pmText->setObjectName(QStringLiteral("pmText"));
    }
    pmText->clear();
    // Wraps a command so that the view and the status line are refreshed after it has run. The
    // action is returned so that the caller can enable or hide it, and its object name lets it be
    // found without its caption.
    auto entry = [this](QMenu *m, const char *name, const QString &text, std::function<void()> run) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            wpt1->viewport()->update();
            UpdateStatus();
        });
        return a;
    };
    const bool selection = wpt1->textCursor().hasSelection();
    entry(pmText, "pmRueckgaengig", QStringLiteral("Rückgängig"), [this] { wpt1->undo(); })
        ->setEnabled(wpt1->document()->isUndoAvailable());
    entry(pmText, "pmAusschneiden", QStringLiteral("Ausschneiden"), [this] { wpt1->cut(); })->setEnabled(selection);
    entry(pmText, "pmKopieren", QStringLiteral("Kopieren"), [this] { wpt1->copy(); })->setEnabled(selection);
    entry(pmText, "pmEinfuegen", QStringLiteral("Einfügen"), [this] { wpt1->paste(); })->setEnabled(wpt1->canPaste());
    // Follows the main menu's action: where selecting everything is disabled there, the entry is
    // hidden here and not just greyed.
    entry(pmText, "pmAllesMarkieren", QStringLiteral("Alles Markieren"), [this] { wpt1->selectAll(); })
        ->setVisible(acAllesMarkieren->isEnabled());
    pmText->addSeparator();
    entry(pmText, "pmSymbol", QStringLiteral("Symbol / Sonderzeichen einfügen..."),
          [this] { wp::symbolDialog(this, *wpt1); });
    entry(pmText, "pmTabelleneigenschaften", QStringLiteral("Tabelleneigenschaften..."), [this] {
        if (ShowTabelleneigenschaften(this, *wpt1))
            wpt1->setModified(true);
    })->setVisible(wpt1->textCursor().currentTable() != nullptr);
    pmText->addSeparator();
    QMenu *store = pmText->addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
    store->setObjectName(QStringLiteral("pmTextbaustein"));
    store->setEnabled(gTextbausteine != nullptr);
    entry(store, "pmNurText", QStringLiteral("Nur Text..."), [this] { SaveSelectionAsTextModule(false); });
    entry(store, "pmFormatiert", QStringLiteral("Formatierter Textblock..."), [this] { SaveSelectionAsTextModule(true); });
    return pmText;
}

// The status line follows a click on any object. Only a click other than a right click on a text
// block field goes on to the choice, and only while the module table exists.
void TfrmWPDBText::objectClicked(const wp::ObjectRef &ref, Qt::MouseButton button)
{
    UpdateStatus();
    if (button == Qt::RightButton || ref.object.name != QLatin1String("TEXTBLOCKAUSWAHLFELD") || !gTextbausteine)
        return;
    // The chosen text takes the field's place.
    insertModuleText(TBAuswahlfeldWaehlen(*wpt1, ref));
}

void TfrmWPDBText::FindReplace(bool replace)
{
    if (wp::findReplaceDialog(this, *wpt1, replace))
        UpdateStatus();
    wpt1->setFocus();
}

// Inserts the bare field with nothing but its name. Showing the pupil's value is a separate step,
// done by FelderDesSchuelersZeigen.
void TfrmWPDBText::InsertTextField(const QString &name)
{
    QTextCursor c = wpt1->textCursor();
    wp::insertTextObject(c, wp::TextObject{name, QString(), QString()});
    wpt1->setTextCursor(c);
    wpt1->setModified(true);
    wpt1->refreshPages();
}

// ------------------------------------------------------------------ keys

QString TfrmWPDBText::TextModuleArea(const QString &AFieldName)
{
    // The two fixed names must be tested before the general "Text_" rule, which would turn them
    // into "Mathe" and "Schreiben".
    if (AFieldName == QLatin1String("Text_Mathe"))
        return QStringLiteral("MA");
    if (AFieldName == QLatin1String("Text_Schreiben"))
        return QStringLiteral("DE:SR");
    // Takes at most five characters after the prefix: "Note_Deutsch" gives "Deuts".
    if (AFieldName.startsWith(QLatin1String("Note_")))
        return AFieldName.mid(5, 5);
    // Takes the part up to the next underscore: "Text_Sach_2" gives "Sach". A name with neither
    // prefix ends in an empty area.
    if (AFieldName.startsWith(QLatin1String("Text_")))
        return AFieldName.mid(5).section(QLatin1Char('_'), 0, 0);
    return QString();
}

// Looks the word up in a fixed order: the name shortcuts, then the module codes, then the lists of
// names. A result of false means that the text was not touched.
bool TfrmWPDBText::ExpandWord()
{
    QTextCursor c = wpt1->textCursor();
    c.clearSelection();
    const int end = c.position();
    int start = end;
    QTextDocument *text = wpt1->document();
    // Walks back to the start of the word. In "Hallo vn" with the cursor at 8 it stops at 6 and
    // yields "vn". An embedded object occupies one replacement character, so a word typed right
    // after a field does not swallow the field.
    while (start > 0) {
        const QChar ch = text->characterAt(start - 1);
        if (ch.isSpace() || ch == QChar::ParagraphSeparator || ch == QChar(QChar::LineSeparator) ||
            ch == QChar::ObjectReplacementCharacter)
            break;
        --start;
    }
    // toPlainText has one character for each document position, so positions found with
    // characterAt can be used as offsets here.
    const QString word = text->toPlainText().mid(start, end - start);
    if (word.isEmpty())
        return false;
    QString found;
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    // With a module table its TrimTBString resolves the placeholder; without one the pupil's name
    // is used as it is.
    const auto filled = [](const QString &placeholder, const QString &direct) {
        return gTextbausteine ? gTextbausteine->TrimTBString(placeholder) : direct;
    };
    // These three shortcuts win over module codes of the same spelling. The blank at the end lets
    // the user type on directly.
    if (word == QLatin1String("v"))
        found = filled(QStringLiteral("<Schülervorname> "), vorname + QLatin1Char(' '));
    else if (word == QLatin1String("n"))
        found = filled(QStringLiteral("<Schülername> "), name + QLatin1Char(' '));
    else if (word == QLatin1String("vn"))
        found = filled(QStringLiteral("<Schülervorname> <Schülername> "), vorname + QLatin1Char(' ') + name +
                                                                                QLatin1Char(' '));
    else {
        if (gTextbausteine)
            found = gTextbausteine->GetTBFromCode(word);
        // The lists are searched only when no module has the code. The first list that knows the
        // word wins, so their order decides when a short name occurs in several.
        if (found.isEmpty())
            for (const char *liste : {"WPF", "WF", "AG", "HS", "FS", "RE", "FU"}) {
                found = GetBezeichnungFromName(QLatin1String(liste), word);
                if (!found.isEmpty())
                    break;
            }
    }
    // An unknown word stays as it was typed.
    if (found.isEmpty())
        return false;
    // The typed word is selected from start to end, so that the insertion replaces it.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    wpt1->setTextCursor(c);
    if (wp::isRichText(found.toUtf8()))
        wpt1->insertFormatted(found.toUtf8());
    else
        wpt1->insertText(found);
    UpdateStatus();
    return true;
}

void TfrmWPDBText::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

// Sees the events before the watched widgets do. Returning true keeps an event from its widget;
// anything not consumed here goes on to it.
bool TfrmWPDBText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wpt1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        static const char *const marks[] = {"++", "+", "o", "!", "!!"};
        // The key's distance from F1 is the index into marks: F1 gives "++", F3 gives "o", F5
        // gives "!!". The range of keys and the array must be changed together. With a modifier
        // the keys keep their other uses.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            wpt1->insertText(QLatin1String(marks[key->key() - Qt::Key_F1]));
            return true;
        }
        // Drops the selection and lets the key go on, so that Tab finds no marked text to replace.
        // In the form view the selection is left alone.
        if (key->key() == Qt::Key_Tab && wpt1->textCursor().hasSelection() && FView != TViewMode::vmFormular) {
            QTextCursor c = wpt1->textCursor();
            c.clearSelection();
            wpt1->setTextCursor(c);
        }
        // The key is consumed even when ExpandWord finds nothing, so no "#" is typed into the
        // text.
        if (key->text() == QLatin1String("#")) {
            ExpandWord();
            return true;
        }
        // The editor has not handled the key yet at this point. The queued call runs after it has,
        // so the status line shows the new state.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return)
            QMetaObject::invokeMethod(this, &TfrmWPDBText::UpdateStatus, Qt::QueuedConnection);
    }
    if (watched == wpt1->viewport() && event->type() == QEvent::MouseButtonDblClick && FView == TViewMode::vmFormular)
        return true;
    if (watched == wpt1->viewport() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &TfrmWPDBText::UpdateStatus, Qt::QueuedConnection);
    // A label has no clicked signal, so the release of a mouse button stands in for it.
    if (watched == lbName && event->type() == QEvent::MouseButtonRelease) {
        SelectPupil();
        return true;
    }
    // Only the right button is taken here; a left click passes through to the button's own
    // handling.
    if (watched == btFormular && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        ReloadTemplate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
