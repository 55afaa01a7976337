// The report-card window's text modules and quick inserts: the picker, the code
// dialog, short codes typed into the text, the quick-insert buttons, subject-note
// markers, forms of address and a selection saved as a new module.

#include "reportcards/fZeugnis.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMarkierung.h"
#include "reportcards/fTBSelectZeugnis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace {
// Full name of the remarks field. It also takes in text for which the template has no field of its
// own, such as a promotion remark or the explanation of a subject marker.
const QString kBemerkungen = QStringLiteral("Text_Bemerkungen@zeugnis");

// Decides which buttons the panel gets and which fields they write to. Empty as long as no school
// is loaded.
QString bundesland()
{
    return gSchule ? gSchule->bundesland : QString();
}

// The field name without its table part: "Note_Mathe@zeugnis" gives "Note_Mathe". A name without
// "@" comes back whole, an empty one stays empty.
QString key(const QString &feld)
{
    return feld.section(QLatin1Char('@'), 0, 0);
}

// A module as the plain text that is appended to a field.
QString alsText(const QString &baustein)
{
    // Plain modules are returned unchanged, with their spaces at the ends. Formatted ones are
    // loaded into a scratch document and trimmed, and one that cannot be loaded gives an empty
    // text.
    if (!IsRichTBText(baustein))
        return baustein;
    wp::Document d;
    if (!wp::load(d, baustein.toUtf8(), wp::Format::Auto))
        return QString();
    return d.body()->toPlainText().trimmed();
}

void keinTextfeld(QWidget *owner)
{
    ShowMessageDialog(owner, QStringLiteral("Textbaustein einf\u00FCgen"),
                      QStringLiteral("An dieser Stelle kann kein Text eingef\u00FCgt werden.<br><br>Setzen Sie den Cursor "
                                     "in ein Textfeld."),
                      QStringLiteral("Info"));
}

// The text of the module behind a button's code; empty, and the teacher told how to
// give the button one, when there is none.
QString schalterBaustein(QWidget *owner, const QString &code)
{
    // Looked up at the click and not when the panel is built, so a module created in the meantime
    // is found.
    const QString text = gTextbausteine->GetTBFromCode(code);
    if (!text.isEmpty())
        return text;
    ShowMessageDialog(owner, QStringLiteral("Hinweis: Text-Schalter"),
                      QStringLiteral("Durch Anklicken der Schalter k\u00F6nnen Sie h\u00E4ufig ben\u00F6tigte Formulierungen "
                                     "direkt per Mausklick in den Text einf\u00FCgen.<br><br>Die Formulierungen werden dazu "
                                     "als Textbausteine gespeichert. Dem Schalter \"") +
                          MsgText(code) + QStringLiteral("\" wurde noch kein Baustein zugeordnet.<br><br>") +
                          QStringLiteral("Legen Sie zun\u00E4chst einen Textbaustein mit dem K\u00FCrzel \"") + MsgText(code) +
                          QStringLiteral("\" an.<br><br>") + QStringLiteral("Klicken Sie dazu den Schalter ") + MsgText(code) +
                          QStringLiteral(" mit der rechten Maustaste an"),
                      QStringLiteral("I"));
    return text;
}
} // namespace

// --- the quick-insert panel

void TfrmZeugnis::schnelleingabeAufbauen(QWidget *panel)
{
    // Fills the panel with buttons whose caption doubles as the module code: clicks and right
    // clicks read it back with text(). Changing a caption therefore changes which module is
    // inserted and edited. The AG and marker buttons are exceptions with handlers of their own.
    auto *l = new QHBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    const QString land = bundesland();
    // Buttons keep the focus in the editor, so the field under the cursor stays the target.
    auto knopf = [&](const QString &name, const QString &text, const QString &hint) {
        QPushButton *b = ZLButton(text, name, panel, hint);
        b->setFocusPolicy(Qt::NoFocus);
        // Without this policy Qt does not send the signal that the right-click handlers are
        // connected to.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        l->addWidget(b);
        return b;
    };
    // A right click opens the module behind the caption for editing, which is how a button without
    // a module gets one.
    auto bearbeitbar = [this](QPushButton *b) {
        connect(b, &QWidget::customContextMenuRequested, this, [this, b] { ProgrammBausteinBearbeiten(b->text()); });
    };
    // The letter goes into the object name together with a number from 1, so the first button for
    // Arbeitsverhalten is "btB1" and the first for Sozialverhalten "btC1".
    const std::pair<TSchnellGruppe, char> gruppen[] = {{TSchnellGruppe::Arbeitsverhalten, 'B'},
                                                       {TSchnellGruppe::Sozialverhalten, 'C'}};
    for (const auto &[gruppe, buchstabe] : gruppen) {
        const QStringList captions = SchnellCaptions(gruppe, land);
        for (int i = 0; i < captions.size(); ++i) {
            QPushButton *b = knopf(QStringLiteral("bt%1%2").arg(QLatin1Char(buchstabe)).arg(i + 1), captions.at(i),
                                   QStringLiteral("Textbaustein ") + captions.at(i));
            // Copied into a variable of its own because C++17 does not let a lambda capture a
            // structured binding.
            const TSchnellGruppe g = gruppe;
            connect(b, &QPushButton::clicked, this, [this, b, g] { SchnellBaustein(b->text(), g); });
            bearbeitbar(b);
        }
        l->addSpacing(8);
    }
    for (const char *code : {"BM1", "BM2"}) {
        QPushButton *b = knopf(QStringLiteral("bt") + QLatin1String(code), QLatin1String(code),
                               QStringLiteral("Bemerkung ") + QLatin1String(code));
        connect(b, &QPushButton::clicked, this, [this, b] { BemerkungBaustein(b->text()); });
        bearbeitbar(b);
    }
    l->addSpacing(8);
    const std::pair<const char *, const char *> vermerke[] = {{"btVS1", "VS"}, {"btVS2", "NV"}};
    for (const auto &[name, code] : vermerke) {
        QPushButton *b = knopf(QLatin1String(name), QLatin1String(code), QStringLiteral("Versetzungsvermerk"));
        connect(b, &QPushButton::clicked, this, [this, b] { VersetzungsvermerkBaustein(b->text()); });
        bearbeitbar(b);
    }
    l->addSpacing(8);
    // AG opens a selection list instead of a module, so its right click explains where that list
    // is kept and does not edit anything.
    QPushButton *ag = knopf(QStringLiteral("btAG"), QStringLiteral("AG"), QStringLiteral("Arbeitsgemeinschaften"));
    connect(ag, &QPushButton::clicked, this, [this] { AGEintragen(); });
    connect(ag, &QWidget::customContextMenuRequested, this, [this] {
        ShowMessageDialog(this, QStringLiteral("AG ausw\u00E4hlen"),
                          QStringLiteral("Eine Liste der m\u00F6glichen Arbeitsgemeinschaften k\u00F6nnen Sie bei den "
                                         "Programmeinstellungen und Schuldaten festlegen.<br><br>\"Schule>Schuldaten>"
                                         "Auswahldaten>AG\""),
                          QStringLiteral("I"));
    });
    // Kept in a member because it is switched on and off with the field under the cursor. It
    // starts disabled, since no grade field has been judged yet.
    btAnmerkungFach1HJ = knopf(QStringLiteral("btAnmerkungFach1HJ"), QStringLiteral("*1)"),
                               QStringLiteral("Anmerkungszeichen an Fach anf\u00FCgen"));
    btAnmerkungFach1HJ->setEnabled(false);
    // The 0 takes the default branch of AnmerkungFach, which moves on from the marker already
    // there.
    connect(btAnmerkungFach1HJ, &QPushButton::clicked, this, [this] { AnmerkungFach(0); });
    // The caption "*1)" is no module code, so the right click names the module N1HJ directly.
    connect(btAnmerkungFach1HJ, &QWidget::customContextMenuRequested, this,
            [this] { ProgrammBausteinBearbeiten(QStringLiteral("N1HJ")); });
    l->addStretch();
}

// --- picker and code dialog

void TfrmZeugnis::TextbausteineZeigen()
{
    // Does nothing, and says nothing, on a locked card or without a module collection.
    if (!gTextbausteine || FLocked)
        return;
    lbTBSammlung->setText(QStringLiteral("Textbausteinsammlung  [%1]").arg(gTextbausteine->ASammlungID));
    wpt1->ensureCursorVisible();
    const QString k = key(wpt1->feldAmCursor());
    // Grade fields open the picker as well as text fields do, and the picker is told which of the
    // two it serves.
    const bool note = k.startsWith(QLatin1String("Note_"));
    if (!k.startsWith(QLatin1String("Text_")) && !note) {
        ShowMessageDialog(this, QStringLiteral("Eingabe Textbausteine"),
                          QStringLiteral("An dieser Stelle kann kein Text eingef\u00FCgt werden.<br><br>Bewegen Sie den "
                                         "Cursor in ein Textfeld."),
                          QStringLiteral("I"));
        return;
    }
    // An area that is already set stays. The field under the cursor fills it when there is none.
    if (FBereich.isEmpty())
        FBereich = k;
    gTextbausteine->ABereich = TBBereichFromField(FBereich);
    ShowTBSelectZeugnis(this, wpt1, note);
}

bool TfrmZeugnis::TBCodeDialog()
{
    if (!gTextbausteine || FLocked)
        return false;
    // The picker is closed before the code dialog opens, so the two are not open side by side.
    if (frmTBSelectZeugnis)
        frmTBSelectZeugnis->close();
    const TTBCodeText tb = gTextbausteine->GetTB();
    // If the dialog gives no text, the call below returns false and the card stays as it was.
    return TBCodeTextEinfuegen(tb.Code, tb.Text);
}

bool TfrmZeugnis::TBCodeTextEinfuegen(const QString &code, const QString &text)
{
    // Inserting comes first: the promotion code is stored below only if its text really went into
    // the card. Upper and lower case do not matter there, so "vs2" is stored as well as "VS2".
    if (text.isEmpty() || !TBTextEinfuegen(text))
        return false;
    // The promotion remark chosen here is remembered with the card.
    if (code.startsWith(QLatin1String("VS"), Qt::CaseInsensitive))
        wpt1->wpDocument().setVariable(QStringLiteral("KZ_VS"), code);
    return true;
}

// Inserts at the cursor and is shared by the code dialog and the short codes. Formatted modules
// keep their formatting here, unlike in feldAnhaengen, which reduces them to plain text.
bool TfrmZeugnis::TBTextEinfuegen(const QString &text)
{
    if (FLocked || text.isEmpty())
        return false;
    // Read before the insertion, because that moves the cursor and the average test below needs
    // the field the text went into.
    const QString feld = wpt1->feldAmCursor();
    const bool ok = IsRichTBText(text) ? wpt1->insertFormatted(text.toUtf8()) : wpt1->insertText(text);
    if (!ok) {
        keinTextfeld(this);
        return false;
    }
    // New text in a field that counts towards an average makes the shown average out of date, so
    // it is set again.
    if (FeldMitDurchschnitt(feld))
        DurchschnitteSetzen(true);
    nachEinfuegen();
    return true;
}

// Common end of an insertion at the cursor: marks the card as changed, lays out and repaints the
// pages and gives the focus back to the editor. Callers run it after a successful insertion, so a
// refused one does not mark the card as changed.
void TfrmZeugnis::nachEinfuegen()
{
    wpt1->setModified(true);
    wpt1->refreshPages();
    wpt1->viewport()->update();
    wpt1->setFocus();
}

// For short plain text such as a form of address. Unlike TBTextEinfuegen it shows no message when
// the place takes no text and does not set the averages.
bool TfrmZeugnis::TextTippen(const QString &text)
{
    if (FLocked || !wpt1->insertText(text))
        return false;
    nachEinfuegen();
    return true;
}

// Replaces the short code at the cursor by its text. With f3 set, "n" and "v" give the bare names
// and other words are looked up as modules. Without it, "v", "n" and "vn" are resolved as
// placeholders, and other words are tried as modules and then as list codes. False means that
// nothing was inserted.
bool TfrmZeugnis::Kurzcode(bool f3)
{
    if (FLocked || !gTextbausteine)
        return false;
    // This cursor holds the code word as its selection. The editor's own cursor is left alone
    // until a text has been found.
    const QTextCursor c = TBKurzcodeAmCursor(wpt1->textCursor());
    const QString wort = c.selectedText();
    if (wort.isEmpty())
        return false;
    const TZLTextbausteine &tb = *gTextbausteine;
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    QString text;
    // The name codes are compared with their case, so "N" is not the surname but is looked up as a
    // module. Without a pupil the names are empty and the word stays as typed.
    if (f3) {
        if (wort == QLatin1String("n"))
            text = name;
        else if (wort == QLatin1String("v"))
            text = vorname;
        else
            text = gTextbausteine->GetTBFromCode(wort);
    } else if (wort == QLatin1String("v")) {
        text = tb.TrimTBString(QStringLiteral("<Sch\u00FClervorname> "));
    } else if (wort == QLatin1String("n")) {
        text = tb.TrimTBString(QStringLiteral("<Sch\u00FClername> "));
    } else if (wort == QLatin1String("vn")) {
        text = tb.TrimTBString(QStringLiteral("<Sch\u00FClervorname> <Sch\u00FClername> "));
    } else {
        text = gTextbausteine->GetTBFromCode(wort);
        // Not a module: perhaps a code of a selection list, whose label is taken.
        for (const char *liste : {"WPF", "WF", "AG", "FS", "HS", "RE", "FU"}) {
            // Ends the search as soon as there is a text, even before the first list if a module
            // was found. A code that occurs in two lists takes its label from the one named
            // earlier.
            if (!text.isEmpty())
                break;
            const QString l = QLatin1String(liste);
            // List codes match in upper or lower case. If the label found is empty, the outer loop
            // goes on to the next list.
            for (const QString &code : AuswahlCodes(l))
                if (code.compare(wort, Qt::CaseInsensitive) == 0) {
                    text = GetBezeichnungFromName(l, code);
                    break;
                }
        }
    }
    // A word that is no code stays as typed.
    if (text.isEmpty())
        return false;
    // Hands the selection to the editor, so that the insertion takes the place of the typed code
    // and does not follow it.
    wpt1->setTextCursor(c);
    if (!TBTextEinfuegen(text))
        return false;
    // Adds the space after the text. In the other mode the name placeholders above already carry
    // their own.
    if (f3)
        wpt1->insertText(QStringLiteral(" "));
    return true;
}

// --- quick-insert buttons

void TfrmZeugnis::cursorInFeld(const QString &feld)
{
    // Puts the cursor at the end of the field's content, ready for typing on. If several fields
    // share the name the first one is taken, and if there is none the cursor stays and the editor
    // just gets the focus.
    for (const wp::Range &r : wp::ranges(wpt1->document(), wp::RangeType::Field)) {
        if (r.name == feld) {
            QTextCursor c(wpt1->document());
            c.setPosition(r.contentEnd());
            wpt1->setTextCursor(c);
            wpt1->ensureCursorVisible();
            break;
        }
    }
    wpt1->setFocus();
}

bool TfrmZeugnis::feldAnhaengen(const QString &feld, const QString &text)
{
    wp::Document &doc = wpt1->wpDocument();
    // TextAnhaengen builds the whole new content from the old text and the module. Without a value
    // there is nothing to write, and the field stays unchanged.
    const std::optional<QString> neu = TextAnhaengen(wp::fieldText(doc, feld).value_or(QString()), alsText(text));
    bool gesetzt = false;
    if (neu && FieldSetText(doc, feld, *neu)) {
        gesetzt = true;
        wpt1->setModified(true);
        wpt1->refreshPages();
        wpt1->viewport()->update();
        ui::Presenter::instance().signal(QStringLiteral("signal"));
    }
    // Done in both cases, so the teacher ends up in the target field even when nothing was added.
    // The return value tells whether the text was written.
    cursorInFeld(feld);
    return gesetzt;
}

void TfrmZeugnis::SchnellBaustein(const QString &code, TSchnellGruppe gruppe)
{
    if (FLocked || !gTextbausteine)
        return;
    // Fetched before the target is looked for, so a button without a module explains itself even
    // where the template lacks the field.
    const QString text = schalterBaustein(this, code);
    if (text.isEmpty())
        return;
    // Group and state may name a fixed field. If they do not, the text goes to the field under the
    // cursor, which still counts because the buttons take no focus.
    QString ziel = SchnellZielfeld(gruppe, bundesland());
    if (ziel.isEmpty())
        ziel = wpt1->feldAmCursor();
    // Covers both a cursor outside any field and a target the template does not have. The two
    // behaviour fields get a wording of their own, other names the general one.
    if (ziel.isEmpty() || !wp::fieldExists(wpt1->wpDocument(), ziel)) {
        QString inhalt;
        if (ziel == QLatin1String("Text_Arbeitsverhalten@zeugnis"))
            inhalt = QStringLiteral("In diesem Zeugnisformular ist kein Datenfeld mit dem Namen \"Text_Arbeitsverhalten\" "
                                    "zum Eintragen einer Textbeurteilung zum Arbeitsverhalten vorgesehen.");
        else if (ziel == QLatin1String("Text_Sozialverhalten@zeugnis"))
            inhalt = QStringLiteral("In diesem Zeugnisformular ist kein Datenfeld mit dem Namen \"Text_Sozialverhalten\" "
                                    "zum Eintragen einer Textbeurteilung zum Sozialverhalten vorgesehen.");
        else
            inhalt = QStringLiteral("In diesem Zeugnisformular ist kein Datenfeld mit dem Namen \"") + MsgText(ziel) +
                     QStringLiteral("\" zum Einf\u00FCgen von Textbausteinen vorgesehen.");
        ShowMessageDialog(this, QStringLiteral("Textbaustein \"") + MsgText(code) + QStringLiteral("\" einf\u00FCgen"),
                          inhalt, QStringLiteral("Info"));
        return;
    }
    // The field exists but must also be a text field: with the cursor in "Note_Mathe@zeugnis" the
    // module is refused here.
    if (!ziel.contains(QLatin1String("Text_"), Qt::CaseInsensitive)) {
        keinTextfeld(this);
        return;
    }
    feldAnhaengen(ziel, text);
}

void TfrmZeugnis::BemerkungBaustein(const QString &code)
{
    if (FLocked || !gTextbausteine)
        return;
    // The target is fixed, so the template is checked first, and a missing field is reported
    // before a missing module.
    if (!wp::fieldExists(wpt1->wpDocument(), kBemerkungen)) {
        ShowMessageDialog(this, QStringLiteral("Bemerkungen eintragen"),
                          QStringLiteral("In diesem Zeugnisformular ist kein Datenfeld mit dem Namen \"Text_Bemerkungen\" "
                                         "zum Eintragen von Bemerkungen vorgesehen."),
                          QStringLiteral("Info"));
        return;
    }
    const QString text = schalterBaustein(this, code);
    if (text.isEmpty())
        return;
    feldAnhaengen(kBemerkungen, text);
}

// Puts a promotion remark into the template's own field, or appends it to the remarks if there is
// no such field. With neither in the template no text is written.
void TfrmZeugnis::VersetzungsvermerkBaustein(const QString &code)
{
    if (FLocked || !gTextbausteine)
        return;
    const QString text = schalterBaustein(this, code);
    if (text.isEmpty())
        return;
    wp::Document &doc = wpt1->wpDocument();
    QString feld;
    // Templates use either name. If both exist, the first one gets the remark.
    for (const char *name : {"Versetzungsvermerk@zeugnis", "Text_Versetzungsvermerk@zeugnis"}) {
        if (wp::fieldExists(doc, QLatin1String(name))) {
            feld = QLatin1String(name);
            break;
        }
    }
    if (!feld.isEmpty()) {
        // The remark field takes the module in place of what it held.
        FieldSetText(doc, feld, alsText(text));
        // The code is noted in the card's record in this branch only; a remark appended to the
        // remarks field leaves the record's code untouched.
        if (gZeugnis)
            gZeugnis->VersetzungsvermerkKZ = code;
        wpt1->setModified(true);
        wpt1->refreshPages();
        ui::Presenter::instance().signal(QStringLiteral("signal"));
        cursorInFeld(feld);
    } else if (wp::fieldExists(doc, kBemerkungen)) {
        feldAnhaengen(kBemerkungen, text);
    }
    wpt1->viewport()->update();
    wpt1->setFocus();
}

void TfrmZeugnis::AGEintragen()
{
    if (FLocked)
        return;
    wp::Document &doc = wpt1->wpDocument();
    // The template must have this field even if the target worked out below turns out to be
    // another one.
    if (!wp::fieldExists(doc, QStringLiteral("Text_AG@zeugnis"))) {
        ShowMessageDialog(this, QStringLiteral("Arbeitsgemeinschaften eintragen"),
                          QStringLiteral("In diesem Zeugnisformular ist kein Datenfeld mit dem Namen \"Text_AG\" zum "
                                         "Eintragen von Arbeitsgemeinschaften vorgesehen."),
                          QStringLiteral("Info"));
        return;
    }
    // The field is found before the dialog takes the focus.
    QString ziel = SchnellZielfeld(TSchnellGruppe::AG, bundesland());
    if (ziel.isEmpty())
        ziel = wpt1->feldAmCursor();
    // Opens with the pupil's current codes and returns the choice as a list separated by commas.
    // An empty result and "{EMPTY}" both leave the field as it is.
    const QString codes = DLGAuswahldatenToString(QStringLiteral("AG"), gSchueler ? gSchueler->AG : QString(), true);
    if (codes.isEmpty() || codes == QLatin1String("{EMPTY}"))
        return;
    if (!ziel.contains(QLatin1String("Text_"))) {
        ShowPlainMessage(QStringLiteral("An dieser Stelle kann kein Text eingef\u00FCgt werden."));
        return;
    }
    QStringList labels;
    // Codes are cut at the commas, empty parts dropped and spaces removed, so "A1,, B2" gives the
    // labels of A1 and B2.
    for (const QString &code : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        labels << GetBezeichnungFromName(QStringLiteral("AG"), code.trimmed());
    // The labels replace what the field held, so a second choice does not add to the first.
    if (FieldSetText(doc, ziel, labels.join(QStringLiteral(", ")))) {
        wpt1->setModified(true);
        wpt1->refreshPages();
        ui::Presenter::instance().signal(QStringLiteral("signal"));
    }
    cursorInFeld(ziel);
}

// --- subject-note markers

void TfrmZeugnis::AnmerkungFach(int art)
{
    // Sets a marker beside the subject whose grade field holds the cursor, and adds its
    // explanation to a text field. The values 1 and 2 of art set a fixed marker, 3 asks for one, 4
    // clears it, and others go on from the present marker.
    if (FLocked || !gTextbausteine)
        return;
    const QString k = key(wpt1->feldAmCursor());
    const QString titel = QStringLiteral("Anmerkungszeichen an Fach anf\u00FCgen");
    if (!k.startsWith(QLatin1String("Note_"))) {
        ShowMessageDialog(this, titel,
                          QStringLiteral("\u00DCber diesen Schalter k\u00F6nnen Sie in kleines Anmerkungszeichen *1) an den "
                                         "Fachnamen anf\u00FCgen<br><br>Bitte bewegen Sie zun\u00E4chst den Cursor in das "
                                         "Notenfeld des betreffenden Faches und klicken Sie dann erneut auf diesen "
                                         "Schalter.<br><br>Die Funktion muss im entsprechenden Zeugnisformular vorgesehen "
                                         "sein."),
                          QStringLiteral("Info"));
        return;
    }
    // The subject is the part after the first underscore: "Note_Mathe" gives "Mathe" and the
    // bookmark "A_Mathe". A further part, as in "Note_Mathe_2", is left out.
    const QString fach = k.section(QLatin1Char('_'), 1, 1).trimmed();
    const QString marke = QStringLiteral("A_") + fach;
    wp::Document &doc = wpt1->wpDocument();
    auto fragen = [this](const QString &vorgabe) {
        return ZLTextFrage(this, QStringLiteral("Anmerkung zum Fach anf\u00FCgen"), QStringLiteral("Zeichen"), vorgabe);
    };
    // No value and an empty text differ here: no value ends the method without a change, an empty
    // text clears the marker.
    std::optional<QString> zeichen;
    switch (art) {
    case 1:
        zeichen = QStringLiteral("*1)");
        break;
    case 2:
        zeichen = QStringLiteral("*2)");
        break;
    case 3:
        zeichen = fragen(QStringLiteral("*)"));
        break;
    case 4:
        zeichen = QString();
        break;
    default: {
        const QString vorhanden = BookmarkGetText(doc, marke, false);
        // Works out the marker that follows the present one. Where none follows, the teacher is
        // asked, with the present marker as the suggestion.
        zeichen = AnmerkungNaechste(vorhanden);
        if (!zeichen)
            zeichen = fragen(vorhanden.trimmed());
        break;
    }
    }
    if (!zeichen)
        return;
    // Stays empty for a marker the teacher typed or cleared, so those add no explanation below.
    QString erklaerung;
    if (*zeichen == QLatin1String("*1)") || *zeichen == QLatin1String("*2)")) {
        erklaerung = gTextbausteine->GetTBFromCode(*zeichen == QLatin1String("*1)") ? QStringLiteral("N1HJ")
                                                                                     : QStringLiteral("N2HJ"));
        // The school's own module comes first and the built-in text is the fallback. Either is
        // then made plain, because it is joined to plain field text.
        if (erklaerung.isEmpty())
            erklaerung = AnmerkungStandardtext(*zeichen);
        erklaerung = alsText(erklaerung);
    }
    if (!BookmarkSetText(doc, marke, *zeichen, false))
        ShowMessageDialog(this, titel,
                          QStringLiteral("In diesem Zeugnisformular ist kein Feld f\u00FCr ein Anmerkungszeichen *1) zum "
                                         "Fach \"") +
                              MsgText(fach) + QStringLiteral("\" vorgehen."),
                          QStringLiteral("Info"));
    // The explanation goes to the subject-note field of the template when it has
    // one, else to the remarks; it is appended once and never replaces what is there.
    QString ziel = kBemerkungen;
    // The first of these fields found in the template wins over the remarks.
    for (const char *name : {"Text_Epochal@zeugnis", "Text_Fachanmerkung@zeugnis"})
        if (wp::fieldExists(doc, QLatin1String(name))) {
            ziel = QLatin1String(name);
            break;
        }
    // No value means the template lacks the field. The test for text already present keeps a
    // second subject with the same marker from repeating the explanation. Clearing a marker leaves
    // its explanation standing.
    const std::optional<QString> vorher = wp::fieldText(doc, ziel);
    if (vorher && erklaerung.size() > 1 && !vorher->contains(erklaerung))
        FieldSetText(doc, ziel, vorher->isEmpty() ? erklaerung : *vorher + QLatin1Char(' ') + erklaerung);
    wpt1->setModified(true);
    wpt1->refreshPages();
    wpt1->viewport()->update();
    // Writing the marker and its explanation moved the cursor through other text while
    // the fields were replaced; judge the field under it again, so the button stays
    // enabled for a second click that turns "*1)" into "*2)".
    aktuellesFeldPruefen();
}

void TfrmZeugnis::ProgrammBausteinBearbeiten(const QString &code)
{
    // The password is asked for last, so nobody has to enter it when there is no collection to
    // edit.
    if (!gTextbausteine || !gProg || !gProg->CheckPWAdmin())
        return;
    gTextbausteine->DLGTBEditProgrammBaustein(code, this);
}

// --- forms of address and new modules

QStringList TfrmZeugnis::Anreden() const
{
    // The order fixes the object names in the menu: three forms of the name, seven placeholders,
    // then "Du" and "Dein", so "pmnuP1" is the first name and "pmnuP12" is "Dein".
    if (!gTextbausteine)
        return {};
    const TZLTextbausteine &tb = *gTextbausteine;
    const QString vorname = gSchueler ? gSchueler->Vorname : QString();
    const QString name = gSchueler ? gSchueler->Name : QString();
    QStringList out{tb.TrimTBString(QStringLiteral("<Sch\u00FClervornames>")), name, vorname + QLatin1Char(' ') + name};
    // The placeholders hold both forms, and TrimTBString resolves them for the menu. These are
    // byte strings with umlauts, hence the reading as UTF-8.
    for (const char *a : {"<Er/Sie>", "<Sein/Ihr>", "<Der Sch\u00FCler/Die Sch\u00FClerin>",
                          "<des Sch\u00FClers/der Sch\u00FClerin>", "<Der Kandidat/Die Kandidatin>",
                          "<Der zu Beurteilende/Die zu Beurteilende>", "<Der Kursteilnehmer/Die Kursteilnehmerin>"})
        out << tb.TrimTBString(QString::fromUtf8(a));
    out << QStringLiteral("Du") << QStringLiteral("Dein");
    return out;
}

void TfrmZeugnis::anredenMenueZeigen(const QPoint &globalPos)
{
    // Archived and locked cards take nothing.
    if (!FLockState.Archivtext.isEmpty() || FLocked)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmnuAnreden"));
    const QStringList anreden = Anreden();
    for (int i = 0; i < anreden.size(); ++i) {
        QAction *a = menu.addAction(anreden.at(i));
        a->setObjectName(QStringLiteral("pmnuP%1").arg(i + 1));
        // The handler keeps its own copy of the text, so what is inserted does not depend on the
        // menu entry.
        const QString text = anreden.at(i);
        connect(a, &QAction::triggered, this, [this, text] { AnredeEinfuegen(text); });
    }
    // Waits until the menu is closed, which is why the menu can live on the stack.
    menu.exec(globalPos);
}

void TfrmZeugnis::AnredeEinfuegen(const QString &anrede)
{
    // Archived cards are turned away here and locked ones in TextTippen. An entry of nothing but
    // spaces, as the full name is without a pupil, inserts nothing.
    if (!FLockState.Archivtext.isEmpty() || anrede.trimmed().isEmpty())
        return;
    // Leaves exactly one space after the word, so typing can go on: " Er " becomes "Er ".
    TextTippen(anrede.trimmed() + QLatin1Char(' '));
}

// Offers the selected text as a new module, with or without its formatting. Needs the
// administrator password, and returns false if it is not given or the selection yields no text.
bool TfrmZeugnis::MarkierungAlsTextbaustein(bool formatiert)
{
    if (!gTextbausteine || !gProg || !gProg->CheckPWAdmin())
        return false;
    const std::optional<QString> text =
        TBTextAusAuswahl(this, QStringLiteral("Text als Textbaustein speichern"), *wpt1, formatiert);
    if (!text)
        return false;
    // The area follows the window's current field, so the new module is filed under the kind of
    // text it was taken from.
    gTextbausteine->ABereich = TBBereichFromField(FBereich);
    return gTextbausteine->DLGTBNewFromText(QString(), *text, gTextbausteine->ABereich, 0, false, this);
}

// Replaces a choice field in the text by the module chosen from the table. Returns true if the
// field was replaced; without a choice it stays and can be used again.
bool TfrmZeugnis::TextblockAuswahl(const wp::ObjectRef &ref)
{
    if (FLocked || !gTextbausteine || !ref.text)
        return false;
    const QString text = gTextbausteine->GetTBTextFromTable(false);
    bool eingefuegt = false;
    if (!text.isEmpty()) {
        // The choice field gives way to the chosen text: it is a choice no longer.
        QTextCursor c(ref.text);
        // The choice field takes up one character in the text, so the selection runs from its
        // position to the next.
        c.setPosition(ref.position);
        c.setPosition(ref.position + 1, QTextCursor::KeepAnchor);
        // Removal and insertion form one edit block, so a single undo brings the choice field
        // back.
        c.beginEditBlock();
        c.removeSelectedText();
        wp::Document d;
        if (IsRichTBText(text) && wp::load(d, text.toUtf8(), wp::Format::Auto))
            wp::insertDocument(wpt1->wpDocument(), c, d);
        else
            c.insertText(text);
        c.endEditBlock();
        wpt1->setModified(true);
        eingefuegt = true;
    }
    // Runs without a choice too, so the pages are laid out again after the table in any case.
    wpt1->refreshPages();
    return eingefuegt;
}
