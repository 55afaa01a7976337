// The report-card window's editing: the field under the cursor, form protection
// and field marks, the averages, keys and clicks in the editor, copying and
// renaming fields, and the editor's context menu.

#include "reportcards/fZeugnis.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/FindReplace.h"
#include "records/Formulardaten.h"
#include "records/ZLNotenskala.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "records/ZLSchueler.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLTextbau.h"

#include <optional>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>

namespace {
// Keys that change the text (typing, deleting, pasting, line breaks).
bool aendertText(const QKeyEvent *e)
{
    // The shortcuts are tested by meaning, because the text they carry is at best a control
    // character, which the printable test at the end would miss.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        wp::isRedoKey(e))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString t = e->text();
    // Any other key counts when it yields a printable character without Ctrl or Alt: "a" and the
    // space do, Ctrl+B, Tab and the arrow keys don't.
    return !t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && t.at(0).isPrint();
}
} // namespace

// Checks a grade when the cursor leaves its field, not while it is typed. FNotenfeld and
// FNotenfeldText hold the grade field last entered and its text at that moment; a call with
// another field compares them with the document. False means the grade is unknown to the scale and
// the user has been told. For example, a field entered with "2" and left with "2x" is looked up in
// the scale, one left with "2" again is not.
bool TfrmZeugnis::notenfeldPruefen(const QString &feld)
{
    // The first test ignores cursor moves made by notenfeldMarkieren itself, the second a cursor
    // that is still in the same field.
    if (FNotenfeldZurueck || feld == FNotenfeld)
        return true;
    // Taking the old values out also empties the members, so that moving on to a field without a
    // grade leaves nothing pending.
    const QString verlassen = std::exchange(FNotenfeld, {});
    const QString vorher = std::exchange(FNotenfeldText, {});
    const wp::Document &doc = wpt1->wpDocument();
    // A field is watched when its name ends in kZeugnis and NotenfeldFach finds a subject for the
    // part before the '@'. The new field is registered before the old one is judged; if the old
    // one fails, notenfeldMarkieren overwrites the entry.
    if (feld.endsWith(kZeugnis) && !NotenfeldFach(feld.section(QLatin1Char('@'), 0, 0)).isEmpty()) {
        FNotenfeld = feld;
        FNotenfeldText = wp::fieldText(doc, feld).value_or(QString()).trimmed();
    }
    if (verlassen.isEmpty())
        return true;
    const std::optional<QString> jetzt = wp::fieldText(doc, verlassen);
    const QString note = jetzt.value_or(QString()).trimmed();
    // Unchanged text passes without a look at the scale, so a grade that was already on the card
    // is never questioned just because the cursor went through its field. Both sides are trimmed,
    // so added blanks don't count as a change.
    if (!jetzt || note == vorher) // another card, or nothing typed
        return true;
    // The scale is read from the database at the first changed grade and then kept for later
    // checks.
    if (!FSkala)
        FSkala = std::make_shared<TNotenskala>(TNotenskala::derSchule(FDB));
    const QString fach = NotenfeldFach(verlassen.section(QLatin1Char('@'), 0, 0));
    const TSkala kartenSkala = this->kartenSkala();
    if (FSkala->kennt(fach, note, kartenSkala))
        return true;
    const QString schueler = gSchueler ? gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname : QString();
    ShowMessageDialog(this, QStringLiteral("Note unbekannt"),
                      MsgText(NoteUnbekanntText(*FSkala, note, fach, schueler,
                                                gZeugnis ? SchuljahrZahl(gZeugnis->Schuljahr) : 0,
                                                gZeugnis ? gZeugnis->Halbjahr : 0, kartenSkala)),
                      QStringLiteral("W"), QStringLiteral("signal"));
    // Passes on the text from before the edit, not the rejected grade. Leaving the field again
    // with the same unknown grade is thus reported again, while restoring the old text passes.
    notenfeldMarkieren(verlassen, vorher);
    return false;
}

// Selects the content of the first field named feld and makes it the watched field again. If the
// document has no such field, it returns false and changes nothing.
bool TfrmZeugnis::notenfeldMarkieren(const QString &feld, const QString &vorher)
{
    for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
        if (r.name != feld)
            continue;
        QTextCursor c(wpt1->document());
        c.setPosition(r.contentStart());
        // The whole content is selected, so the next key typed replaces the rejected grade.
        c.setPosition(r.contentEnd(), QTextCursor::KeepAnchor);
        // While this is set, aktuellesFeldPruefen queues no check and notenfeldPruefen returns at
        // once. Without it, putting the cursor back could count as leaving another field.
        FNotenfeldZurueck = true;
        wpt1->setTextCursor(c);
        wpt1->ensureCursorVisible();
        FNotenfeldZurueck = false;
        wpt1->setFocus();
        FNotenfeld = feld;
        FNotenfeldText = vorher;
        return true;
    }
    return false;
}

// Brings everything that depends on the field at the cursor up to date: the grade check, the
// yellow mark, the area of the text modules, the note button and the current row of the field
// list. The grade check runs later from the event queue, the rest immediately.
void TfrmZeugnis::aktuellesFeldPruefen()
{
    // Checked once the cursor has settled: keys like End pass outside the field on their way.
    if (!FNotenfeldAnstehend && !FNotenfeldZurueck) {
        // One waiting check is enough. Calls that arrive before it runs add no second one, and it
        // asks for the field when it runs, not when it was queued.
        FNotenfeldAnstehend = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the check, so that a cursor change during it can queue the next
                // one.
                FNotenfeldAnstehend = false;
                notenfeldPruefen(wpt1->feldAmCursor());
            },
            Qt::QueuedConnection);
    }
    const QString feld = wpt1->feldAmCursor();
    // The field that holds the cursor is marked light yellow.
    QList<QTextEdit::ExtraSelection> marke;
    if (UserSettings.MarkAktuellesFeld && !feld.isEmpty()) {
        const int pos = wpt1->textCursor().position();
        for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
            // Both ends are included, so a cursor right behind the last character still belongs to
            // the field.
            if (pos >= r.contentStart() && pos <= r.contentEnd()) {
                QTextEdit::ExtraSelection sel;
                sel.cursor = QTextCursor(wpt1->document());
                sel.cursor.setPosition(r.start);
                // The mark runs from the start of the field to one position past r.end rather than
                // just over the content, so an empty field has something to colour too.
                sel.cursor.setPosition(r.end + 1, QTextCursor::KeepAnchor);
                sel.format.setBackground(QColor(255, 255, 160));
                marke << sel;
                break;
            }
        }
    }
    // Also set when the list is empty, which removes the old mark once the cursor is outside a
    // field or the setting is off. Extra selections are drawn over the text and don't change the
    // document or its undo history.
    wpt1->setExtraSelections(marke);
    // The part before the '@' names the field without its suffix; FBereich and the field list work
    // with this short form.
    const QString key = feld.section(QLatin1Char('@'), 0, 0);
    // The text modules offered follow the field: its area for a text field, none otherwise.
    if (gTextbausteine && !feld.isEmpty())
        gTextbausteine->ABereich = key.startsWith(QLatin1String("Text_")) ? TBBereichFromField(key) : QString();
    if (btAnmerkungFach1HJ)
        btAnmerkungFach1HJ->setEnabled(!feld.isEmpty() && !key.startsWith(QLatin1String("Text_")));
    // The rest is needed only when the field changes. Leaving all fields returns here too, so
    // FBereich and the list keep showing the last one.
    if (feld.isEmpty() || key == FBereich)
        return;
    if (istFormularfeld(key)) {
        FBereich = key;
        const QList<QListWidgetItem *> treffer = lbxFeldliste->findItems(key, Qt::MatchExactly);
        if (!treffer.isEmpty()) {
            // Whoever listens to the list must not take this for a choice made by the user, since
            // the list is following the cursor here.
            const QSignalBlocker block(lbxFeldliste);
            lbxFeldliste->setCurrentItem(treffer.first());
        }
    }
    SetCurrentField(feld);
}

void TfrmZeugnis::SetCurrentField(const QString &feldname)
{
    Q_UNUSED(feldname);
    // Paragraphs inside fields are decided per key press (Enter in a text field).
}

// The way back from the list to the text: puts the cursor at the start of the first field named
// key plus kZeugnis, without selecting its content. A key without such a field in the card has no
// effect.
void TfrmZeugnis::feldlisteKlick(const QString &key)
{
    for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
        if (r.name == key + kZeugnis) {
            QTextCursor c(wpt1->document());
            c.setPosition(r.contentStart());
            wpt1->setTextCursor(c);
            wpt1->ensureCursorVisible();
            wpt1->setFocus();
            FBereich = key;
            SetCurrentField(r.name);
            return;
        }
    }
}

// A locked or archived card forces the protection on, and this takes precedence over the permanent
// setting that forces it off. When neither applies, gFormularschutzAus keeps the value it had.
void TfrmZeugnis::UpdateFormularschutz()
{
    if (FLockState.ArchivOderGesperrt)
        gFormularschutzAus = false;
    else if (UserSettings.FormularschutzAUS)
        gFormularschutzAus = true;
    formularschutzZeigen();
}

// The editor, the field marks and the button follow the switch.
void TfrmZeugnis::formularschutzZeigen()
{
    const bool aus = gFormularschutzAus;
    wpt1->setFormProtection(!aus);
    // The marks are read, changed in one member and written back, so the other view marks keep
    // their state.
    wp::ViewMarks m = wpt1->viewMarks();
    // With the protection off the fields are marked whatever btShowFelder says; with it on, that
    // button decides.
    m.fields = aus || btShowFelder->isChecked();
    wpt1->setViewMarks(m);
    btFormularschutz->setChecked(aus);
    wpt1->viewport()->update();
}

// Flips the global switch, updates the display and then explains the consequences. The switch must
// change before formularschutzZeigen, which reads it.
void TfrmZeugnis::FormularschutzUmschalten()
{
    if (FLockState.ArchivOderGesperrt || FLocked) {
        // The click may already have toggled the button, so it is put back to show that the
        // protection is still on.
        btFormularschutz->setChecked(false);
        return;
    }
    gFormularschutzAus = !gFormularschutzAus;
    const bool dauerhaft = UserSettings.FormularschutzAUS;
    formularschutzZeigen();
    const bool aus = gFormularschutzAus;
    const QString hinweis =
        QStringLiteral("<BR><BR>Wenn Sie versehentlich die roten Datenfelder l\u00F6schen, erscheinen die Daten nicht mehr in ");
    const QString formular = QStringLiteral("<BR><BR>(Falls Sie das Zeugnisformular beim Bearbeiten besch\u00E4digt haben, "
                                            "k\u00F6nnen Sie es durch Klick auf den Schalter \"Formular\" links unten neu "
                                            "anlegen.)");
    if (dauerhaft) {
        ShowMessageDialog(this, QStringLiteral("Formularschutz dauerhaft AUS"),
                          QStringLiteral("Der Formularschutz ist dauerhaft abgeschaltet. Sie k\u00F6nnen damit das "
                                         "komplette Zeugnisformular auch au\u00DFerhalb der Noten- und Textfelder frei "
                                         "bearbeiten.") +
                              hinweis + QStringLiteral("Zensurentabellen oder Zensurenlisten.") + formular +
                              QStringLiteral("<BR><BR>Unter \"Schule>Einstellungen>Programm\" k\u00F6nnen Sie den "
                                             "Formularschutz wieder einschalten."),
                          QStringLiteral("I"));
    } else if (aus) {
        // Reached only when the protection has just gone off without the permanent setting.
        // Switching it back on in that case ends without a message.
        ShowMessageDialog(this, QStringLiteral("Formularschutz AUS"),
                          QStringLiteral("Der Formularschutz ist vor\u00FCbergehend abgeschaltet. Sie k\u00F6nnen jetzt "
                                         "das komplette Zeugnisformular auch au\u00DFerhalb der Noten- und Textfelder "
                                         "frei bearbeiten.<BR><BR>Diese M\u00F6glichkeit sollte nur in "
                                         "Ausnahmef\u00E4llen verwendet werden.") +
                              hinweis + QStringLiteral(" Zensurentabellen oder Zensurenlisten.") + formular,
                          QStringLiteral("I"));
    }
}

void TfrmZeugnis::FeldmarkenUmschalten()
{
    // Field marks switched by hand put the form protection back on.
    gFormularschutzAus = false;
    // With the switch now false, the marks follow btShowFelder alone. Were it still true, they
    // would stay on and the button would seem dead.
    formularschutzZeigen();
}

// The label has no click signal of its own, so the mouse press is caught here. Returning true ends
// the event; all others go on to QDialog.
bool TfrmZeugnis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbDurchschnittsnote && event->type() == QEvent::MouseButtonPress) {
        DurchschnittsAuswahl();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Lets the user edit the comma-separated list of averages to show and keeps it in UserSettings.
// Cancelling leaves the list as it was.
void TfrmZeugnis::DurchschnittsAuswahl()
{
    const auto auswahl = ZLTextFrage(this, QStringLiteral("Anzeige Durchschnittsnoten anpassen"),
                                   QStringLiteral("Ausgew\u00E4hlte Durchschnittsnoten durch Komma getrennt (z.B. "
                                                  "D,D1,D2,DGS1,DGS2,DX1,DLF..)"),
                                   UserSettings.DNotenAnzeige);
    if (!auswahl)
        return;
    UserSettings.DNotenAnzeige = *auswahl;
    DurchschnitteSetzen(true);
    // DurchschnitteSetzen returns at once for a locked card, so the label needs the way that
    // leaves the fields alone.
    if (FLocked)
        DurchschnittsLabelAuffrischen();
}

QString TfrmZeugnis::Durchschnittstext() const
{
    return lbDurchschnittsnote->text();
}

// Counterpart of DurchschnitteSetzen for the label only. It has no lock test and opens no edit
// block, so it also serves cards that can't be edited.
void TfrmZeugnis::DurchschnittsLabelAuffrischen()
{
    QString text;
    FormularDNotenText(wpt1->wpDocument(), kartenSkala(), UserSettings.DNotenAnzeige, text);
    lbDurchschnittsnote->setText(text);
}

// Recalculates the average fields in the card. The text for the label comes out of the same call
// and is dropped when labelAuffrischen is false. On a locked or read-only card neither the fields
// nor the label change.
void TfrmZeugnis::DurchschnitteSetzen(bool labelAuffrischen)
{
    if (FLocked || wpt1->isReadOnly())
        return;
    QString text;
    // Average fields change as part of the keystroke: the undo step stays one.
    QTextCursor block(wpt1->document());
    // Needs the matching endEditBlock below, so nothing may return in between; an open block would
    // hold back the document's layout and change signals.
    block.joinPreviousEditBlock();
    FormularDNotenSetzen(wpt1->wpDocument(), kartenSkala(), UserSettings.DNotenAnzeige, text);
    block.endEditBlock();
    if (labelAuffrischen)
        lbDurchschnittsnote->setText(text);
}

// Sees a key before the editor does. True means it has been dealt with or refused, false leaves it
// to the editor. The three lock tests come first and refuse only keys that change text, so
// copying, Tab and selecting a field still work on a locked card.
bool TfrmZeugnis::TasteVorher(QKeyEvent *event)
{
    const bool aendernd = aendertText(event) || (event->key() == Qt::Key_Return && (event->modifiers() & Qt::ControlModifier));
    if (gProg && gProg->ReadOnly && aendernd) {
        // Puts the cursor at the start of its paragraph and thereby drops any selection.
        wpt1->setTextCursor(QTextCursor(wpt1->textCursor().block()));
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgesch\u00FCtzt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Eingaben oder "
                                         "\u00C4nderungen sind in diesem Zustand nicht m\u00F6glich."),
                          QStringLiteral("I"));
        return true;
    }
    if (FLockState.ArchivOderGesperrt && aendernd) {
        ShowArchivHinweis();
        return true;
    }
    // Unlike the two cases above, this lock swallows the key without a message.
    if (FLocked && aendernd)
        return true;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return true;
    if (key == Qt::Key_F9) {
        // F9 recalculates the fields in the card but leaves the label as it is.
        DurchschnitteSetzen(false);
        return true;
    }
    const QString feld = wpt1->feldAmCursor();
    const bool textfeld = feld.startsWith(QLatin1String("Text_"));
    // Text modules and quick inserts.
    switch (key) {
    case Qt::Key_F11:
        if (textfeld)
            wpt1->setModified(true);
        TextbausteineZeigen();
        return true;
    case Qt::Key_F12:
        TBCodeDialog();
        return true;
    case Qt::Key_F3:
        Kurzcode(true);
        return true;
    case Qt::Key_F5:
        // Types the first name and a blank, "Anna " for example, and does so only in a text field
        // with a pupil loaded. Elsewhere the key is used up without effect.
        if (textfeld && gSchueler)
            TextTippen(gSchueler->Vorname + QLatin1Char(' '));
        return true;
    case Qt::Key_F6:
        TextTippen(QStringLiteral("\u2022/\u2022"));
        return true;
    default:
        break;
    }
    // Inside a field "#" is a command and doesn't reach the text; outside one it goes on like
    // other characters.
    if (event->text() == QLatin1String("#") && !feld.isEmpty()) {
        Kurzcode(false);
        return true;
    }
    // Must stand before the test for plain Enter further down, which doesn't look at Ctrl and
    // would insert a paragraph without the page break. Outside an editable text field the key is
    // used up without effect.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
        if (textfeld && wpt1->canEditHere()) {
            QTextCursor c = wpt1->textCursor();
            c.insertBlock(wp::withPageBreakBefore(c.blockFormat()));
            wpt1->setModified(true);
        }
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Taking the clipboard as plain text keeps foreign formatting out of the card. The key
        // ends here even when nothing was inserted, so the editor's own paste never follows.
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty() && wpt1->insertText(text))
            wpt1->setModified(true);
        return true;
    }
    // Without the Absatz setting, or outside a text field, Enter falls through and the editor
    // decides about it.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && textfeld && UserSettings.Absatz && wpt1->canEditHere()) {
        wpt1->textCursor().insertBlock();
        wpt1->setModified(true);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // Inside a field: its content; the whole card is never selected.
        wpt1->selectField();
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Going back can arrive as Backtab or as Tab with Shift held, and both are accepted.
        wpt1->nextField(key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

// Follow-up to a key that changed text. It takes the field from before the key, because the key
// may have moved the cursor elsewhere.
void TfrmZeugnis::TasteNachher(QKeyEvent *event, const QString &feldVorher)
{
    if (!aendertText(event))
        return;
    // Copies of the field are aligned first, so that the averages are calculated from fields that
    // agree.
    GleicheFelderAngleichen(feldVorher);
    // The averages follow the text as it is after the key.
    if (FeldMitDurchschnitt(feldVorher))
        DurchschnitteSetzen(true);
}

// A field may occur several times in a card. This copies the text of the instance at the cursor
// into the other editable ones, so that they read the same.
void TfrmZeugnis::GleicheFelderAngleichen(const QString &feld)
{
    if (feld.isEmpty() || FLocked || wpt1->isReadOnly())
        return;
    const auto gleich = [&feld](const QString &name) {
        // A name with '@' must match as a whole, one without it matches just the part before the
        // '@'. "Name" finds "Name@A" and "name@B", while "Name@A" finds "name@a" but not "Name@B".
        return feld.contains(QLatin1Char('@')) ? name.compare(feld, Qt::CaseInsensitive) == 0
                                               : name.section(QLatin1Char('@'), 0, 0).compare(feld, Qt::CaseInsensitive) == 0;
    };
    const int pos = wpt1->textCursor().position();
    std::optional<wp::Range> hier;
    QList<wp::Range> andere;
    for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
        if (r.kind != wp::FieldKind::Edit || !gleich(r.name))
            continue;
        // The first matching instance around the cursor is the source, and all other matches
        // become targets.
        if (!hier && pos >= r.contentStart() && pos <= r.contentEnd())
            hier = r;
        else
            andere << r;
    }
    // Without a source there is nothing to copy, for instance when the key took the cursor out of
    // the field.
    if (!hier || andere.isEmpty())
        return;
    // Read before the first replacement, because changes further up in the document would move the
    // positions held in hier.
    const QString text = hier->plainText();
    // One undo step with the key; the last instance first, so the earlier ones keep their places.
    QTextCursor block(wpt1->document());
    block.joinPreviousEditBlock();
    // Instances that already have the text are skipped, which avoids needless edits.
    for (auto it = andere.crbegin(); it != andere.crend(); ++it)
        if (it->plainText() != text)
            wp::setRangeText(*it, text);
    block.endEditBlock();
}

// True means the double click has been used up. For an archived or locked card the hint appears
// wherever the click went; otherwise only a click with kopfFussFeld set opens the report-card
// data, and the rest is left to the editor.
bool TfrmZeugnis::DoppelKlick()
{
    if (FLockState.ArchivOderGesperrt) {
        ShowArchivHinweis();
        return true;
    }
    if (wpt1->kopfFussFeld.isEmpty())
        return false;
    btZeugnisdatenClick();
    return true;
}

void TfrmZeugnis::FeldlisteKopieren()
{
    QStringList keys;
    for (int i = 0; i < lbxFeldliste->count(); ++i)
        keys << lbxFeldliste->item(i)->text();
    QApplication::clipboard()->setText(FeldlisteAlsSpalten(keys));
    ShowMessageDialog(this, QStringLiteral("Datenfelder"),
                      QStringLiteral("Eine Liste der Datenfelder wurde in die Windows-Zwischenablage kopiert."),
                      QStringLiteral("I"));
}

// Refuses a locked card, a blank name and an unchanged one. The comparison is case-sensitive, so
// changing just the case counts as renaming.
void TfrmZeugnis::FeldUmbenennen(const QString &alt, const QString &neu)
{
    if (FLocked || neu.trimmed().isEmpty() || neu == alt)
        return;
    // When no field was renamed, the card isn't marked as modified and the field list needn't be
    // rebuilt.
    if (wp::renameField(wpt1->wpDocument(), alt, neu) > 0) {
        wpt1->setModified(true);
        FillFeldliste();
        wpt1->viewport()->update();
    }
}

// Changes the size in two places, in the style "Textfelder" and directly in the paragraphs that
// use it. Returns false, after a message, when the form has no such style.
bool TfrmZeugnis::TextfelderSchriftgroesse(int delta)
{
    wp::Document &doc = wpt1->wpDocument();
    const wp::Style *vorhanden = doc.style(QStringLiteral("Textfelder"));
    if (!vorhanden) {
        ShowPlainMessage(QStringLiteral("Funktion im ausgew\u00E4hlten Zeugnisformular nicht verf\u00FCgbar"));
        return false;
    }
    wp::Style stil = *vorhanden;
    // A style without a size of its own reports 0 or less, and 10 points are assumed. The new size
    // never falls below 6: 6.5 with delta -1 would be 5.5 and becomes 6.
    const qreal alt = stil.charFormat.fontPointSize() > 0 ? stil.charFormat.fontPointSize() : 10;
    const qreal neu = qMax<qreal>(6, alt + delta);
    stil.charFormat.setFontPointSize(neu);
    doc.setStyle(stil);
    // This format carries nothing but the size, so merging it keeps bold, italics and colours in
    // the text.
    QTextCharFormat groesse;
    groesse.setFontPointSize(neu);
    QTextCursor c(doc.body());
    c.beginEditBlock();
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().stringProperty(wp::StyleNameProperty) != stil.name)
            continue;
        c.setPosition(b.position());
        // length() includes the paragraph separator; the -1 keeps the selection inside this
        // paragraph.
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.mergeCharFormat(groesse);
    }
    c.endEditBlock();
    wpt1->setModified(true);
    // A different size changes line heights, so the pages have to be worked out again.
    wpt1->refreshPages();
    return true;
}

// Rebuilds the menu on each call, so that what is enabled fits the lock state and the cursor of
// this moment. With a write-protected database no menu appears.
void TfrmZeugnis::kontextmenueZeigen(const QPoint &globalPos)
{
    if (gProg && gProg->ReadOnly)
        return;
    QMenu &m = *pMenueText;
    m.clear();
    const bool frei = !FLocked;
    // The action is also the context of its connection, so the connection goes away with the
    // action when the menu is cleared.
    auto eintrag = [&m](const QString &text, bool an, auto &&slot) {
        QAction *a = m.addAction(text);
        a->setEnabled(an);
        QObject::connect(a, &QAction::triggered, a, slot);
        return a;
    };
    eintrag(QStringLiteral("R\u00FCckg\u00E4ngig"), frei, [this] { wpt1->undo(); });
    eintrag(QStringLiteral("Ausschneiden"), frei, [this] {
        // The entry is enabled by the lock alone; whether this spot may be edited is asked when it
        // is chosen.
        if (wpt1->canEditHere())
            wpt1->cut();
    });
    eintrag(QStringLiteral("Kopieren"), true, [this] { wpt1->copy(); });
    // Works without a selection and is open for locked cards too, as it only reads. The text also
    // goes into the list of recently used text modules.
    eintrag(QStringLiteral("Kopieren gesamtes Feld"), true, [this] {
        const QString feld = wpt1->feldAmCursor();
        const QString text = feld.isEmpty() ? QString() : wp::fieldText(wpt1->wpDocument(), feld).value_or(QString());
        if (text.isEmpty())
            return;
        QApplication::clipboard()->setText(text);
        if (gTextbausteine)
            gTextbausteine->ListeLetzteBausteineAdd(text);
        ui::Presenter::instance().signal(QString());
    });
    eintrag(QStringLiteral("Einf\u00FCgen"), frei, [this] {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty() && wpt1->insertText(text))
            wpt1->setModified(true);
    });
    m.addSeparator();
    eintrag(QStringLiteral("Seitenwechsel einf\u00FCgen"), frei, [this] {
        // Same rule as for Ctrl+Enter in TasteVorher: a page break goes only into an editable text
        // field.
        if (!wpt1->feldAmCursor().startsWith(QLatin1String("Text_")) || !wpt1->canEditHere())
            return;
        QTextCursor c = wpt1->textCursor();
        c.insertBlock(wp::withPageBreakBefore(c.blockFormat()));
        wpt1->setModified(true);
    });
    eintrag(QStringLiteral("Symbol / Sonderzeichen einf\u00FCgen..."), frei, [this] { wp::symbolDialog(this, *wpt1); });
    eintrag(QStringLiteral("Rechtschreibpr\u00FCfung"), frei, [this] {
        if (!wp::spellCheckDialog(this, *wpt1))
            ShowMessageDialog(this, QStringLiteral("Rechtschreibpr\u00FCfung"),
                              QStringLiteral("Es ist kein deutsches W\u00F6rterbuch installiert."), QStringLiteral("I"));
    });
    eintrag(QStringLiteral("Rechtschreibpr\u00FCfung Einstellungen..."), frei, [this] { wp::spellSettingsDialog(this, *wpt1); });
    m.addSeparator();
    eintrag(QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder -1"), frei, [this] { TextfelderSchriftgroesse(-1); });
    eintrag(QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder +1"), frei, [this] { TextfelderSchriftgroesse(1); });
    eintrag(QStringLiteral("Schriftart..."), frei, [this] { wp::fontDialog(this, *wpt1); });
    eintrag(QStringLiteral("Absatzeigenschaften..."), frei, [this] { wp::paragraphDialog(this, *wpt1); });
    eintrag(QStringLiteral("Rahmen und Schattierung..."), frei, [this] { wp::bordersDialog(this, *wpt1); });
    eintrag(QStringLiteral("Stilvorlagen bearbeiten (Schriftarten)..."), frei, [this] { wp::stylesDialog(this, *wpt1); });
    eintrag(QStringLiteral("Eigene Formatierung entfernen"), frei, [this] {
        QTextCursor c = wpt1->textCursor();
        // Without a selection the whole paragraph is reset. setCharFormat replaces the format
        // instead of merging it, so fonts and sizes set directly disappear as well.
        if (!c.hasSelection())
            c.select(QTextCursor::BlockUnderCursor);
        c.setCharFormat(QTextCharFormat());
        wpt1->setModified(true);
    });
    eintrag(QStringLiteral("Seitenr\u00E4nder \u00E4ndern..."), frei, [this] {
        if (wp::pageSetupDialog(this, *wpt1))
            wpt1->refreshPages();
    });
    const bool tabelle = frei && wpt1->textCursor().currentTable();
    QMenu *tab = m.addMenu(QStringLiteral("Tabellen bearbeiten"));
    tab->setEnabled(tabelle);
    // These entries have no enabled state of their own; the submenu as a whole is off when the
    // card is locked or the cursor is outside a table.
    auto tabelleneintrag = [this, tab](const QString &text, auto &&slot) {
        QObject::connect(tab->addAction(text), &QAction::triggered, this, slot);
    };
    TabellenbefehleEinfuegen(tab, this, *wpt1, [](bool) {});
    tab->addSeparator();
    tabelleneintrag(QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"), [this] {
        if (TabellenzeileKopieren(this, wpt1->textCursor()))
            wpt1->setModified(true);
    });
    tabelleneintrag(QStringLiteral("Tabelle an Cursoposition trennen"), [this] {
        if (TabelleTrennen(this, wpt1->textCursor()))
            wpt1->setModified(true);
    });
    tabelleneintrag(QStringLiteral("Tabelleneingenschaften..."), [this] { ShowTabelleneigenschaften(this, *wpt1); });
    tabelleneintrag(QStringLiteral("Gedrehten Text eingeben..."), [this] { InsertGedrehterText(this, *wpt1, QString(), 90); });
    tabelleneintrag(QStringLiteral("Rahmen und Schattierungen..."), [this] { wp::bordersDialog(this, *wpt1); });
    eintrag(QStringLiteral("Suchen und Ersetzen..."), frei, [this] { wp::findReplaceDialog(this, *wpt1, true); });
    m.addSeparator();
    {
        // Subject-note markers belong to grade fields, not to text fields.
        const QString feld = wpt1->feldAmCursor();
        const bool notenfeld = frei && !feld.isEmpty() && !feld.startsWith(QLatin1String("Text_"));
        eintrag(QStringLiteral("Anmerkung *1) Note aus 1. Halbjahr"), notenfeld, [this] { AnmerkungFach(1); });
        eintrag(QStringLiteral("Anmerkung *2) Note aus 2. Halbjahr"), notenfeld, [this] { AnmerkungFach(2); });
        eintrag(QStringLiteral("Anmerkung *)"), notenfeld, [this] { AnmerkungFach(3); });
        eintrag(QStringLiteral("Anmerkung l\u00F6schen"), notenfeld, [this] { AnmerkungFach(4); });
        QMenu *alsTB = m.addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
        alsTB->setEnabled(bool(gTextbausteine));
        alsTB->addAction(QStringLiteral("Nur Text..."), this, [this] { MarkierungAlsTextbaustein(false); });
        alsTB->addAction(QStringLiteral("Formatierter Textblock..."), this, [this] { MarkierungAlsTextbaustein(true); });
    }
    m.addSeparator();
    eintrag(QStringLiteral("Formularschutz ein-/ausschalten"), frei, [this] { FormularschutzUmschalten(); });
    eintrag(QStringLiteral("Datei an Zeugnis anf\u00FCgen..."), frei, [this] {
        // The file dialog starts in the folder used last. Before the first choice that is the
        // folder "Dokumentvorlagen" below the template directory, or no folder at all without
        // gProg.
        const QString datei = ui::Presenter::instance().openFileName(
            this,
            {QStringLiteral("Dokument einf\u00FCgen"),
             FAnfuegenOrdner.isEmpty() && gProg ? gProg->TemplateDir() + QStringLiteral("/Dokumentvorlagen")
                                                : FAnfuegenOrdner,
             QStringLiteral(
                 "ZLS Dokumente (*.wdt *.wdv *.kvz *.txt *.rtf *.zlsdoc);;Wendora-Dokument (*.wdt);;"
                 "Wendora-Dokumentvorlage (*.wdv);;Rich-Text-Format (*.rtf);;Nur Text (*.txt)")});
        if (datei.isEmpty())
            return;
        FAnfuegenOrdner = QFileInfo(datei).absolutePath();
        DateiAnfuegen(datei);
    });
    // Open for a locked card as well; the only condition is that a form is loaded.
    eintrag(QStringLiteral("Zeugnis als Datei speichern..."), FFormularStatus != TFormularStatus::fls_Leer,
            [this] { ZeugnisAlsDatei(); });
    // The function behind this entry is optional: as long as none is set in services(), the entry
    // stays visible but disabled. It also needs a valid FSID.
    QAction *zw = eintrag(QStringLiteral("Zwischenzeugnis..."), frei && bool(services().Zwischenzeugnis) && FSID >= 0, [this] {
        // Unsaved changes are stored first, and a failed save stops here, before the card is
        // handed on.
        if (wpt1->isModified() && !SaveZeugnis())
            return;
        services().Zwischenzeugnis(*this, FSID);
    });
    zw->setObjectName(QStringLiteral("pmnuZwischenzeugnis"));
    // This entry, by contrast, is left out altogether when its service isn't set or a single
    // report card is open.
    if (!FEinzelzeugnis && services().Zensurenuebersicht)
        eintrag(QStringLiteral("Zensuren\u00FCbersicht"), FSID >= 0, [this] { Zensurenuebersicht(); })
            ->setObjectName(QStringLiteral("pmnuZensurenuebersicht"));
    // popup returns at once, so the chosen slot runs after this method has ended. That is why the
    // slots capture this and no local variables, and why the menu is a member.
    m.popup(globalPos);
}
