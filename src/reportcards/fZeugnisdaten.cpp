/*
 * Runs a modal dialog that edits the head, foot and absence data of one pupil's report card and
 * offers extra operations on the card's text in the editor. Fuellen and Vorbereiten copy the
 * global pupil, card and school objects into the entries, execute shows the dialog, and
 * Abschliessen copies the entries back into those objects on OK. Abschliessen writes changed
 * master data of the pupil to the database first, compared with the values as loaded, and a
 * refusal keeps the dialog open. Moving the card to another half-year is separate: it rewrites the
 * stored card in its own transaction and closes the dialog without Abschliessen. The change flag
 * ties these paths together, since execute reports success only when the dialog was accepted with
 * the flag set.
 */
#include "reportcards/fZeugnisdaten.h"

#include "core/DataRecords.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/fSchuelerdaten.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "platform/ui/DateEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// A picker at its lowest date shows nothing: no date. Anything up to 31.12.1899 is none.
const QDate kKeinDatum(1899, 12, 31);

// Reads a picker back as a date, mapping the lowest date to an invalid QDate. 31.12.1899 therefore
// comes back as no date, while 01.01.1900 is returned unchanged. Together with setzen this is the
// one place that knows the convention, so read the pickers through it and not through date().
QDate gewaehlt(const QDateEdit *e)
{
    return e->date() <= kKeinDatum ? QDate() : e->date();
}

// Counterpart of gewaehlt: an invalid date, or one on or before 31.12.1899, puts the picker on its
// lowest date, where it looks empty.
void setzen(QDateEdit *e, const QDate &d)
{
    e->setDate(d.isValid() && d > kKeinDatum ? d : kKeinDatum);
}

// Reads a count from an entry. An empty text, one with a full stop such as "1.5" and a number too
// large for int all fail to convert and count as 0, so callers cannot tell "nothing entered" from
// zero.
int ganzzahl(const QLineEdit *e)
{
    bool ok = false;
    const int n = e->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A negative count means none was entered, like 0: the entry stays empty.
QString anzahlText(int n)
{
    return n <= 0 ? QString() : QString::number(n);
}

// Gives a missing date as a null variant that still carries the date type, not as a variant
// holding an invalid QDate. Loaded and entered dates both pass through here, so two missing dates
// have the same form when they are compared.
QVariant stammdatumWert(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// These names are map keys and column names of the table Schueler at once: they key the loaded
// values, the entries and the changes written, and they read the row back after a conflict.
// Changing one here means changing the SELECT in stammdatenSchreiben as well.
const QString kStammName = QStringLiteral("Name");
const QString kStammVorname = QStringLiteral("Vorname");
const QString kStammGeburtsdatum = QStringLiteral("Geburtsdatum");
const QString kStammGeburtsort = QStringLiteral("Geburtsort");
const QString kStammAbschluss = QStringLiteral("Abschluss");
} // namespace

// Builds an entry for a count. The validator keeps a minus sign from being typed, but it lets
// several full stops through, so the text still has to be converted with ganzzahl.
QLineEdit *TfrmZeugnisdaten::zahl(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // Digits and the full stop only.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    e->setMaximumWidth(80);
    return e;
}

// Builds a picker that can be empty. Qt shows the special text while the date equals the minimum,
// so minimum and starting date have to be the same value. The text is a blank and not an empty
// string because an empty one switches this display off.
QDateEdit *TfrmZeugnisdaten::datum(const char *name)
{
    QDateEdit *e = ui::newDateEdit(QLatin1String(name), this);
    e->setMinimumDate(kKeinDatum);
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(kKeinDatum);
    return e;
}

// Builds the pages and connects the signals; the entries get their contents later from Fuellen and
// Vorbereiten. The text module table, the absence printing service and the head editor are looked
// up here to switch their buttons on or off, so they have to be in place before the dialog is
// constructed.
TfrmZeugnisdaten::TfrmZeugnisdaten(db::Connection &c, wp::Editor &editor, QWidget *parent)
    : QDialog(parent), FDB(c), FEditor(editor)
{
    setObjectName(QStringLiteral("frmZeugnisdaten"));
    setWindowTitle(QStringLiteral(" Zeugnisdaten in Kopf- und Fu\u00DFteil \u00E4ndern"));
    setAutoFillBackground(true);
    auto *haupt = new QHBoxLayout(this);
    auto *knoepfe = new QVBoxLayout;
    haupt->addLayout(knoepfe);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pcZeugnisdaten"));
    haupt->addWidget(pages, 1);
    const struct {
        const char *name, *text;
    } seiten[] = {{"btKopfteil", " Kopfteil"}, {"btFussteil", " Fu\u00DFteil"}, {"btFehlzeiten", " Fehlzeiten"},
                  {"btZusatzfunktionen", " Zusatzfunktionen"}};
    // The button's index is cast to Seite and used as the page index, so this table, the
    // enumerators and the order of the seite() calls below must agree. Inserting a page in one of
    // them alone makes the buttons open the wrong page.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(seiten[i].text), this);
        b->setObjectName(QLatin1String(seiten[i].name));
        // Push buttons in a QDialog are auto-default unless told otherwise; switching it off keeps
        // Enter in an entry from pressing this one.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { SetSeite(Seite(i)); });
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch(1);
    auto *btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    auto *btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    auto *btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton *b : {btHelp, btOK, btCancel}) {
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }

    // Adds the next page and returns its form layout. The page's index is the order in which this
    // is called.
    auto seite = [this] {
        auto *w = new QWidget(pages);
        pages->addWidget(w);
        return new QFormLayout(w);
    };
    auto text = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Kopfteil
    QFormLayout *kopf = seite();
    eSchuelerName = text("eSchuelerName");
    eSchuelervorname = text("eSchuelervorname");
    eSchuelerGeburtsdatum = datum("eSchuelerGeburtsdatum");
    eSchuelergeburtsort = text("eSchuelergeburtsort");
    eSchulname1 = text("eSchulname1");
    eSchulname2 = text("eSchulname2");
    eSchulname3 = text("eSchulname3");
    eKlasse = text("eKlasse");
    eSchulform = text("eSchulform");
    eStufe = text("eStufe");
    eAbschluss = new QComboBox(this);
    eAbschluss->setObjectName(QStringLiteral("eAbschluss"));
    eSchulbesuchsjahr = text("eSchulbesuchsjahr");
    lbKlasse = new QLabel(QStringLiteral("Klasse"), this);
    kopf->addRow(QStringLiteral("Name"), eSchuelerName);
    kopf->addRow(QStringLiteral("Vorname"), eSchuelervorname);
    kopf->addRow(QStringLiteral("Geburtsdatum"), eSchuelerGeburtsdatum);
    kopf->addRow(QStringLiteral("Geburtsort"), eSchuelergeburtsort);
    kopf->addRow(QStringLiteral("Schulname 1"), eSchulname1);
    kopf->addRow(QStringLiteral("Schulname 2"), eSchulname2);
    kopf->addRow(QStringLiteral("Schulname 3"), eSchulname3);
    kopf->addRow(lbKlasse, eKlasse);
    kopf->addRow(QStringLiteral("Schulform"), eSchulform);
    kopf->addRow(QStringLiteral("Stufe"), eStufe);
    kopf->addRow(QStringLiteral("Abschluss"), eAbschluss);
    kopf->addRow(QStringLiteral("Schulbesuchsjahr"), eSchulbesuchsjahr);
    // Fußteil
    QFormLayout *fuss = seite();
    eKonferenzdatum = datum("eKonferenzdatum");
    eAusgabedatum = datum("eAusgabedatum");
    eAusstellungsort = text("eAusstellungsort");
    eUnterschriftSL = new QComboBox(this);
    eUnterschriftSL->setObjectName(QStringLiteral("eUnterschriftSL"));
    // Editable, so a wording outside the offered list can be typed, and a stored signature line
    // that is not in the list can still be shown.
    eUnterschriftSL->setEditable(true);
    eUnterschriftSL->addItems({QStringLiteral("Schulleiterin"), QStringLiteral("Schulleiter"),
                               QStringLiteral("Schulleiterin oder Schulleiter"), QStringLiteral("Schulleiter/in")});
    eUnterschriftKL = new QComboBox(this);
    eUnterschriftKL->setObjectName(QStringLiteral("eUnterschriftKL"));
    eUnterschriftKL->setEditable(true);
    eUnterschriftKL->addItems({QStringLiteral("Klassenlehrerin"), QStringLiteral("Klassenlehrer"),
                               QStringLiteral("Klassenlehrerin oder Klassenlehrer"), QStringLiteral("Klassenlehrer/in")});
    eUnterrichtsbeginn = text("eUnterrichtsbeginn");
    eElternsprechtag = text("eElternsprechtag");
    eVersetzungsvermerkKZ = text("eVersetzungsvermerkKZ");
    fuss->addRow(QStringLiteral("Konferenzdatum"), eKonferenzdatum);
    fuss->addRow(QStringLiteral("Ausgabedatum"), eAusgabedatum);
    fuss->addRow(QStringLiteral("Ausstellungsort"), eAusstellungsort);
    fuss->addRow(QStringLiteral("Unterschrift Schulleitung"), eUnterschriftSL);
    fuss->addRow(QStringLiteral("Unterschrift Klassenleitung"), eUnterschriftKL);
    fuss->addRow(QStringLiteral("Wiederbeginn des Unterrichts"), eUnterrichtsbeginn);
    fuss->addRow(QStringLiteral("Elternsprechtag"), eElternsprechtag);
    auto *versetzung = new QHBoxLayout;
    versetzung->addWidget(eVersetzungsvermerkKZ);
    auto *btVersetzungsvermerkKZ = new QPushButton(QStringLiteral("..."), this);
    btVersetzungsvermerkKZ->setObjectName(QStringLiteral("btVersetzungsvermerkKZ"));
    btVersetzungsvermerkKZ->setToolTip(QStringLiteral("Versetzungsvermerk aus den Textbausteinen ausw\u00E4hlen"));
    btVersetzungsvermerkKZ->setAutoDefault(false);
    btVersetzungsvermerkKZ->setEnabled(gTextbausteine != nullptr);
    versetzung->addWidget(btVersetzungsvermerkKZ);
    fuss->addRow(QStringLiteral("Versetzungsvermerk (Code)"), versetzung);
    // Fehlzeiten
    QFormLayout *fehl = seite();
    eFTG = zahl("eFTG");
    eFTGUE = zahl("eFTGUE");
    eFST = zahl("eFST");
    eFSTUE = zahl("eFSTUE");
    eVSP = zahl("eVSP");
    eVSPUE = zahl("eVSPUE");
    fehl->addRow(QStringLiteral("Fehltage gesamt"), eFTG);
    fehl->addRow(QStringLiteral("davon unentschuldigt"), eFTGUE);
    fehl->addRow(QStringLiteral("Fehlstunden gesamt"), eFST);
    fehl->addRow(QStringLiteral("davon unentschuldigt"), eFSTUE);
    fehl->addRow(QStringLiteral("Versp\u00E4tungen gesamt"), eVSP);
    fehl->addRow(QStringLiteral("davon unentschuldigt"), eVSPUE);
    eDatumVon = datum("eDatumVon");
    eDatumBis = datum("eDatumBis");
    auto *zeitraum = new QHBoxLayout;
    zeitraum->addWidget(eDatumVon);
    zeitraum->addWidget(new QLabel(QStringLiteral("bis"), this));
    zeitraum->addWidget(eDatumBis);
    auto *btUebernehmen = new QPushButton(QStringLiteral("\u00FCbernehmen"), this);
    btUebernehmen->setObjectName(QStringLiteral("btFehlzeitenUebernehmen"));
    zeitraum->addWidget(btUebernehmen);
    auto *btFehlzeitenDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btFehlzeitenDrucken->setObjectName(QStringLiteral("btFehlzeitenDrucken"));
    btFehlzeitenDrucken->setToolTip(QStringLiteral("Fehlzeiten des Sch\u00FClers in diesem Zeitraum drucken"));
    btFehlzeitenDrucken->setAutoDefault(false);
    // The pupil window's absence list serves here too; without it the button stays off.
    btFehlzeitenDrucken->setEnabled(bool(TfrmSchuelerdaten::services().PrintFehlzeiten));
    zeitraum->addWidget(btFehlzeitenDrucken);
    fehl->addRow(QStringLiteral("Zeitraum"), zeitraum);
    // Zusatzfunktionen
    QFormLayout *zusatz = seite();
    eNewSchuljahr = new QComboBox(this);
    eNewSchuljahr->setObjectName(QStringLiteral("eNewSchuljahr"));
    eNewHalbjahr = new QComboBox(this);
    eNewHalbjahr->setObjectName(QStringLiteral("eNewHalbjahr"));
    eNewHalbjahr->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    btAendern = new QPushButton(QStringLiteral("\u00C4ndern"), this);
    btAendern->setObjectName(QStringLiteral("btAendern"));
    auto *wechsel = new QHBoxLayout;
    wechsel->addWidget(eNewSchuljahr);
    wechsel->addWidget(eNewHalbjahr);
    wechsel->addWidget(btAendern);
    zusatz->addRow(QStringLiteral("Zeugnis verschieben"), wechsel);
    auto knopf = [this, zusatz](const char *name, const QString &titel) {
        auto *b = new QPushButton(titel, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        zusatz->addRow(b);
        return b;
    };
    QPushButton *btSchriften = knopf("btSchriftarten", QStringLiteral("Schriftarten \u00E4ndern"));
    QPushButton *btRaender = knopf("btSeitenraender", QStringLiteral("Seitenr\u00E4nder \u00E4ndern"));
    QPushButton *btKopfEin = knopf("btZeugniskopfEinfuegen", QStringLiteral("Zeugniskopf einf\u00FCgen"));
    QPushButton *btKopfLoeschen = knopf("btZeugniskopfLoeschen", QStringLiteral("Zeugniskopf l\u00F6schen"));
    QPushButton *btKopfEditor = knopf("btZeugniskopfEditor", QStringLiteral("..."));
    btKopfEditor->setEnabled(bool(ZeugniskopfEditor()));
    QPushButton *btFaecher = knopf("btFaecherAktualisieren", QStringLiteral("F\u00E4cher aktualisieren"));
    lbFormular = new QLabel(this);
    lbFormular->setObjectName(QStringLiteral("lbFormular"));
    lbIDs = new QLabel(this);
    lbIDs->setObjectName(QStringLiteral("lbIDs"));
    zusatz->addRow(lbFormular);
    zusatz->addRow(lbIDs);

    // The search covers the children that exist at this point, so an entry created further down
    // would not set the change flag. textEdited reports typing only, not setText; code that fills
    // an entry on the user's behalf has to call SetMDataChanged itself.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, [this] { SetMDataChanged(true); });
    // The two dates of the absence period are left out because they only select what is summed or
    // printed and are not copied into the card. Unlike textEdited, dateChanged also fires when the
    // program sets a date.
    for (QDateEdit *e : findChildren<QDateEdit *>())
        if (e != eDatumVon && e != eDatumBis)
            connect(e, &QDateEdit::dateChanged, this, [this] { SetMDataChanged(true); });
    // currentTextChanged fires for typing, for choosing and for setCurrentText alike, so filling
    // these boxes in Fuellen sets the flag too, until Vorbereiten clears it.
    for (QComboBox *e : {eUnterschriftSL, eUnterschriftKL})
        connect(e, &QComboBox::currentTextChanged, this, [this] { SetMDataChanged(true); });
    // A second, narrower flag for entries that belong to the pupil's own row. Abschliessen touches
    // the database only when it is set; other edits stay in the global objects.
    for (QLineEdit *e : {eSchuelerName, eSchuelervorname, eSchuelergeburtsort})
        connect(e, &QLineEdit::textEdited, this, [this] { mSchuelerStammdatenChanged = true; });
    connect(eSchuelerGeburtsdatum, &QDateEdit::dateChanged, this, [this] { mSchuelerStammdatenChanged = true; });
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the list
    // in Vorbereiten does not count as a change of master data.
    connect(eAbschluss, &QComboBox::activated, this, [this] {
        mSchuelerStammdatenChanged = true;
        SetMDataChanged(true);
    });
    // Allows the move only when a school year is chosen and year or half-year differs from the
    // card. The half-year is list index plus one, so "2. Halbjahr" at index 1 compares with
    // Halbjahr 2. Without a card the button stays off.
    auto aendernPruefen = [this] {
        const bool anders = gZeugnis && (eNewSchuljahr->currentText() != gZeugnis->Schuljahr ||
                                         eNewHalbjahr->currentIndex() + 1 != gZeugnis->Halbjahr);
        btAendern->setEnabled(eNewSchuljahr->currentIndex() >= 0 && anders);
    };
    connect(eNewSchuljahr, &QComboBox::currentIndexChanged, this, aendernPruefen);
    connect(eNewHalbjahr, &QComboBox::currentIndexChanged, this, aendernPruefen);
    connect(btUebernehmen, &QPushButton::clicked, this, [this] { FehlzeitenUebernehmen(); });
    connect(btFehlzeitenDrucken, &QPushButton::clicked, this, [this] { FehlzeitenDrucken(); });
    connect(btVersetzungsvermerkKZ, &QPushButton::clicked, this, [this] { VersetzungsvermerkWaehlen(); });
    // The move has already written the card when it returns true, so the dialog closes without
    // Abschliessen. HalbjahrAendern has set the change flag, which makes execute return true.
    connect(btAendern, &QPushButton::clicked, this, [this] {
        if (HalbjahrAendern())
            accept();
    });
    connect(btKopfLoeschen, &QPushButton::clicked, this, [this] { ZeugniskopfLoeschen(); });
    connect(btKopfEin, &QPushButton::clicked, this, [this] { ZeugniskopfEinfuegen(); });
    connect(btKopfEditor, &QPushButton::clicked, this, [this] {
        if (ZeugniskopfEditor() && gProg && gProg->CheckPWAdmin())
            ZeugniskopfEditor()(this);
    });
    // The order of the conditions matters: the password is asked for before the styles dialog
    // opens, and the flag is set only when that dialog returns true.
    connect(btSchriften, &QPushButton::clicked, this, [this] {
        if (gProg && gProg->CheckPWAdmin() && wp::stylesDialog(this, FEditor))
            SetMDataChanged(true);
    });
    connect(btRaender, &QPushButton::clicked, this, [this] {
        if (gProg && gProg->CheckPWAdmin() && wp::pageSetupDialog(this, FEditor))
            SetMDataChanged(true);
    });
    connect(btFaecher, &QPushButton::clicked, this, [this] { FaecherAktualisieren(); });
    // Abschliessen returns false both when there was nothing to do and when it refused. The flag
    // tells them apart: unchanged means the dialog can close as cancelled, still changed means an
    // entry or the database stopped it and the window stays open with the typing.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (Abschliessen(true))
            accept();
        else if (!FDataChanged)
            reject();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Esc and "Abbrechen": nothing is handed back.
    connect(this, &QDialog::rejected, this, [this] { SetMDataChanged(false); });
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Kopf-Fu\u00DFteil Einzelzeugnis \u00E4ndern"),
            QStringLiteral("Der Kopf- und Fu\u00DFteil des Zeugnisses wird normalerweise beim Anlegen des Zeugnisses automatisch "
                           "vom Programm mit den Daten aus den Sch\u00FClerstammdaten und Schuldaten ausgef\u00FCllt.<BR><BR>Bei "
                           "Bedarf k\u00F6nnen Sie einzelne Eintragungen in diesem Fenster \u00E4ndern oder die Fehlzeiten "
                           "nachtr\u00E4glich eintragen oder \u00FCber die Zusatzfunktionen das Formular ver\u00E4ndern.<BR><BR><B>Alle "
                           "an dieser Stelle vorgenommenen \u00C4nderungen betreffen nur das einzelne Zeugnisformular des "
                           "aktuellen Sch\u00FClers.</B><BR><BR>Wenn Sie Daten f\u00FCr alle Sch\u00FCler einer Klasse \u00E4ndern "
                           "m\u00F6chten, k\u00F6nnen Sie dazu im Zeugnisfenster auf den Schalter [A] klicken oder im Hauptfenster "
                           "die Funktion \"Zeugnisse>\u00C4ndern\" verwenden."),
            QStringLiteral("I"));
    });
    SetSeite(Kopfteil);
    resize(640, 520);
}

void TfrmZeugnisdaten::SetSeite(Seite seite)
{
    pages->setCurrentIndex(int(seite));
}

// Changes flag and window colour together, so what the user sees matches what Abschliessen and
// execute test. Set the flag through this method, not directly.
void TfrmZeugnisdaten::SetMDataChanged(bool changed)
{
    FDataChanged = changed;
    QPalette p = palette();
    // Orange while something is changed, grey otherwise.
    p.setColor(QPalette::Window, changed ? QColor(255, 128, 0) : QColor(Qt::lightGray));
    setPalette(p);
}

// Copies the current pupil and card into the entries and leaves them untouched when either is
// missing. School names, leaving certificate and absence period come from Vorbereiten. Setting
// dates and signature boxes can raise the change flags, so this has to run before Vorbereiten,
// which clears them; execute does not call it.
void TfrmZeugnisdaten::Fuellen()
{
    if (!gSchueler || !gZeugnis)
        return;
    const TZLSchueler &s = *gSchueler;
    const TZLZeugnis &z = *gZeugnis;
    eSchuelerName->setText(s.Name);
    eSchuelervorname->setText(s.Vorname);
    setzen(eSchuelerGeburtsdatum, s.Geburtsdatum);
    eSchuelergeburtsort->setText(s.Geburtsort);
    // Shown for information: Abschliessen does not copy this entry back to the pupil or the card.
    eSchulbesuchsjahr->setText(s.GetFieldText(QStringLiteral("Schulbesuchsjahr"), QString(), QStringLiteral("\n")));
    eKlasse->setText(z.Klasse);
    eSchulform->setText(z.Schulform);
    // A level of 0 or less is shown as empty, and ganzzahl turns the empty entry back into 0 on
    // OK.
    eStufe->setText(z.Stufe > 0 ? QString::number(z.Stufe) : QString());
    setzen(eKonferenzdatum, z.Konferenzdatum);
    setzen(eAusgabedatum, z.Ausstellungsdatum);
    eAusstellungsort->setText(z.Ausstellungsort);
    eUnterschriftSL->setCurrentText(z.UnterschriftSL);
    eUnterschriftKL->setCurrentText(z.UnterschriftKL);
    eUnterrichtsbeginn->setText(z.Unterrichtsbeginn);
    eElternsprechtag->setText(z.Elternsprechtag);
    eVersetzungsvermerkKZ->setText(z.VersetzungsvermerkKZ);
    eFTG->setText(anzahlText(z.FTG));
    eFTGUE->setText(anzahlText(z.FTGUE));
    eFST->setText(anzahlText(z.FST));
    eFSTUE->setText(anzahlText(z.FSTUE));
    eVSP->setText(anzahlText(z.VSP));
    eVSPUE->setText(anzahlText(z.VSPUE));
    lbIDs->setText(QStringLiteral("Sch\u00FCler-ID: %1    Zeugnis-ID: %2").arg(s.ID).arg(z.ZID));
}

// Prepares one run of the dialog: fills lists and defaults, records the pupil's values as the
// basis for later comparison and finally clears the change flags. execute calls it each time, so
// nothing of an earlier run is taken for a change.
void TfrmZeugnisdaten::Vorbereiten()
{
    MHalbjahrwechsel = false;
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung);
    QStringList abschluesse = AuswahlCodes(QStringLiteral("ABSCHLUSS"));
    // Empty codes are dropped because "--" at the top of the list takes their place.
    // stammdatenEintraege translates it back to an empty text.
    abschluesse.removeAll(QString());
    abschluesse.prepend(QStringLiteral("--"));
    eAbschluss->clear();
    eAbschluss->addItems(abschluesse);
    // findText gives -1 for a text that is not in the list. That is so for a pupil without a
    // certificate: the box stays blank, stammdatenEintraege reads it as empty, and this equals the
    // loaded empty value, so no change arises.
    eAbschluss->setCurrentIndex(gSchueler ? eAbschluss->findText(gSchueler->Abschluss) : -1);
    QStringList jahre;
    SchuljahrListe(jahre, 1999, QDate::currentDate().year() + 3, false);
    eNewSchuljahr->clear();
    eNewSchuljahr->addItems(jahre);
    // Filling an empty combo box selects its first item by itself. The selection is taken away
    // again so that a target year for the move has to be chosen on purpose; until then the button
    // stays off.
    eNewSchuljahr->setCurrentIndex(-1);
    btAendern->setEnabled(false);
    lbFormular->setText(gZeugnis && !gZeugnis->Formular.isEmpty() ? QStringLiteral("Formular: ") + gZeugnis->Formular
                                                                  : QString());
    if (gSchule) {
        const TZLSchule &s = *gSchule;
        eSchulname1->setText(s.schulname1);
        eSchulname2->setText(s.schulname2);
        eSchulname3->setText(s.schulname3);
        const QDate heute = QDate::currentDate();
        // Each end of the period is decided separately: the school's date when it is a real one,
        // otherwise the value of SchuljahrBegin or SchuljahrEnd for today. A date at or before
        // 31.12.1899 counts as not set.
        setzen(eDatumVon, s.DatErsterSchultagHJ.isValid() && s.DatErsterSchultagHJ > kKeinDatum
                              ? s.DatErsterSchultagHJ : SchuljahrBegin(heute));
        setzen(eDatumBis, s.DatLetzterSchultagHJ.isValid() && s.DatLetzterSchultagHJ > kKeinDatum
                              ? s.DatLetzterSchultagHJ : SchuljahrEnd(heute));
    }
    // Fills the conference date only while the picker is empty, so a date already shown is kept.
    if (!gewaehlt(eKonferenzdatum).isValid() && gZeugnis)
        setzen(eKonferenzdatum, gZeugnis->Konferenzdatum);
    // The ID is remembered for the whole run; saving master data, summing absences and printing
    // them use it. It is 0 when there is no pupil.
    FSID = gSchueler ? gSchueler->ID : 0;
    // Cleared first so that no values of a previous pupil remain when there is none now. The
    // values are kept exactly as loaded, without trimming, because stammdatenSchreiben passes them
    // on as what the row is expected to hold.
    StammdatenGeladen.clear();
    if (gSchueler)
        StammdatenGeladen = {{kStammName, gSchueler->Name},
                             {kStammVorname, gSchueler->Vorname},
                             {kStammGeburtsdatum, stammdatumWert(gSchueler->Geburtsdatum)},
                             {kStammGeburtsort, gSchueler->Geburtsort},
                             {kStammAbschluss, gSchueler->Abschluss}};
    // Both flags have to be reset last: setting the conference date above fires dateChanged and
    // would otherwise leave the dialog marked as changed before the user has touched it.
    mSchuelerStammdatenChanged = false;
    SetMDataChanged(false);
}

// Returns true only when the dialog was accepted and something changed. Cancelling clears the flag
// through the rejected signal.
bool TfrmZeugnisdaten::execute()
{
    Vorbereiten();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    return ok && FDataChanged;
}

// Takes the entries over on OK. It checks the counts, then writes the pupil's row if master data
// was edited, and only then fills the global school, pupil and card objects, so a false result
// leaves all three as they were. The card itself is not stored here.
bool TfrmZeugnisdaten::Abschliessen(bool ok)
{
    if (!ok || !FDataChanged || !gSchule || !gSchueler || !gZeugnis)
        return false;
    // An empty entry counts as 0, so 2 unexcused days with an empty total are refused just like 6
    // out of 5. Equal numbers pass. The check keeps the excused counts computed further down from
    // becoming negative.
    if (ganzzahl(eFTGUE) > ganzzahl(eFTG) || ganzzahl(eFSTUE) > ganzzahl(eFST) || ganzzahl(eVSPUE) > ganzzahl(eVSP)) {
        ShowMessageDialog(this, QStringLiteral("Fehlzeiten"),
                          QStringLiteral("Die unentschuldigten Fehlzeiten k\u00F6nnen nicht gr\u00F6\u00DFer sein als die "
                                         "Fehlzeiten insgesamt. Bitte korrigieren Sie die Eintragungen."),
                          QStringLiteral("W"));
        SetSeite(Fehlzeiten);
        return false;
    }
    // The pupil's row first: when it is refused, nothing is handed back and the typing stays.
    if (mSchuelerStammdatenChanged && !stammdatenSchreiben())
        return false;
    TZLSchule &schule = *gSchule;
    TZLSchueler &s = *gSchueler;
    TZLZeugnis &z = *gZeugnis;
    schule.schulname1 = eSchulname1->text();
    schule.schulname2 = eSchulname2->text();
    schule.schulname3 = eSchulname3->text();
    // Taken from stammdatenEintraege and not from the box, so "--" ends up as an empty text in
    // pupil and card data just as it does in the database.
    const QString abschluss = stammdatenEintraege().value(kStammAbschluss).toString();
    s.Name = eSchuelerName->text();
    s.Vorname = eSchuelervorname->text();
    s.Geburtsdatum = gewaehlt(eSchuelerGeburtsdatum);
    s.Geburtsort = eSchuelergeburtsort->text();
    s.Klasse = eKlasse->text();
    s.Abschluss = abschluss;
    z.Bundesland = schule.bundesland;
    z.Konferenzdatum = gewaehlt(eKonferenzdatum);
    z.Ausstellungsort = eAusstellungsort->text();
    z.Ausstellungsdatum = gewaehlt(eAusgabedatum);
    z.UnterschriftSL = eUnterschriftSL->currentText();
    z.UnterschriftKL = eUnterschriftKL->currentText();
    z.Unterrichtsbeginn = eUnterrichtsbeginn->text();
    z.Elternsprechtag = eElternsprechtag->text();
    z.VersetzungsvermerkKZ = eVersetzungsvermerkKZ->text();
    z.Schulform = eSchulform->text();
    z.Stufe = ganzzahl(eStufe);
    z.Klasse = eKlasse->text();
    z.Name = eSchuelerName->text();
    z.Vorname = eSchuelervorname->text();
    // Keeps just the first character, so "weiblich" becomes "w"; an empty text stays empty.
    z.Geschlecht = s.Geschlecht.left(1);
    z.Geburtsdatum = gewaehlt(eSchuelerGeburtsdatum);
    z.FTG = ganzzahl(eFTG);
    z.FTGUE = ganzzahl(eFTGUE);
    // Excused days are not entered but derived: 10 in total with 3 unexcused gives 7. FSTE follows
    // the same way from the lessons.
    z.FTGE = z.FTG - z.FTGUE;
    z.FST = ganzzahl(eFST);
    z.FSTUE = ganzzahl(eFSTUE);
    z.FSTE = z.FST - z.FSTUE;
    z.VSP = ganzzahl(eVSP);
    z.VSPUE = ganzzahl(eVSPUE);
    VSPE = z.VSP - z.VSPUE;
    return true;
}

// Gives the entries in the form in which they are stored, under the same keys as
// StammdatenGeladen, so the two maps can be compared key by key. Blanks around names and
// birthplace are cut off.
QVariantMap TfrmZeugnisdaten::stammdatenEintraege() const
{
    // "--" stands for no leaving certificate: nothing is printed for it.
    const QString abschluss = eAbschluss->currentText() == QLatin1String("--") ? QString() : eAbschluss->currentText();
    return {{kStammName, eSchuelerName->text().trimmed()},
            {kStammVorname, eSchuelervorname->text().trimmed()},
            {kStammGeburtsdatum, stammdatumWert(gewaehlt(eSchuelerGeburtsdatum))},
            {kStammGeburtsort, eSchuelergeburtsort->text().trimmed()},
            {kStammAbschluss, abschluss}};
}

// Writes the edited master data and returns true only when the row was written. Two maps go to
// SatzSchreiben: the new values, and the loaded values of the same fields for the comparison with
// the row. A database error or a refusal is reported here, so the caller only has to stop.
bool TfrmZeugnisdaten::stammdatenSchreiben()
{
    // Another machine may have renamed, changed or locked the pupil since the window
    // read him: only the fields edited here are written, over their values as loaded.
    QVariantMap vorher = StammdatenGeladen;
    // The entries are trimmed, so the loaded texts are trimmed as well before comparing; otherwise
    // a stored "Meier " would count as edited although nobody touched it.
    for (const QString &k : {kStammName, kStammVorname, kStammGeburtsort})
        vorher.insert(k, vorher.value(k).toString().trimmed());
    const db::Params aenderungen = GeaenderteWerte(vorher, stammdatenEintraege());
    db::Params gelesen;
    // The expected values come from the untrimmed original, not from the trimmed copy. With "Meier
    // " stored and "Maier" typed, the change is "Maier" and the expected value stays "Meier ",
    // which is what the row really holds.
    for (auto it = aenderungen.cbegin(); it != aenderungen.cend(); ++it)
        gelesen.insert(it.key(), StammdatenGeladen.value(it.key()));
    // Declared outside the try block because a refusal arrives as a status in the result and not
    // as an exception; it is evaluated after the transaction is finished.
    TSatzErgebnis e;
    try {
        db::Transaction t(FDB);
        e = SatzSchreiben(FDB, QStringLiteral("Schueler"), FSID, gelesen, aenderungen);
        t.commit();
    } catch (const db::Error &fehler) {
        // A lost connection was said when it was met, with the offer to connect again; the typing stays.
        if (!VerbindungVerloren(fehler))
            ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Daten"),
                              MsgText(fehler.message()), QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    if (e.geschrieben()) {
        // The written values become the new basis, so a further save would compare with what is
        // stored now.
        for (auto it = aenderungen.cbegin(); it != aenderungen.cend(); ++it)
            StammdatenGeladen.insert(it.key(), it.value());
        return true;
    }
    SatzKonfliktMelden(this, e);
    // What the other machine saved is now known: saving again writes the typing over it,
    // as the user was told; the fields not typed here show what is stored.
    if (e.status == TSatzSchreiben::Geaendert) {
        // Only the status Geaendert leads to a new read. After another refusal, or when this read
        // fails, the basis stays as it was and the next attempt is compared with the same values
        // again.
        try {
            if (const auto row = FDB.firstRow(
                    QStringLiteral("SELECT Name, Vorname, Geburtsdatum, Geburtsort, Abschluss FROM Schueler WHERE ID=:ID"),
                    {{QStringLiteral("ID"), FSID}})) {
                // All five values are replaced, including those the user has typed over. Example:
                // "Meier" was loaded, another machine saved "Mayer" and "Maier" is typed here. The
                // basis becomes "Mayer", the entry keeps "Maier", and the next OK writes "Maier"
                // over "Mayer".
                for (const QString &k : {kStammName, kStammVorname, kStammGeburtsdatum, kStammGeburtsort, kStammAbschluss})
                    StammdatenGeladen.insert(k, row->value(k));
                const auto wert = [&](const QString &k) { return row->value(k).toString(); };
                // A field is refreshed from the row only when it is not among the user's changes,
                // so the typing survives the conflict while the other entries show the stored
                // state.
                if (!aenderungen.contains(kStammName))
                    eSchuelerName->setText(wert(kStammName));
                if (!aenderungen.contains(kStammVorname))
                    eSchuelervorname->setText(wert(kStammVorname));
                if (!aenderungen.contains(kStammGeburtsort))
                    eSchuelergeburtsort->setText(wert(kStammGeburtsort));
                if (!aenderungen.contains(kStammGeburtsdatum))
                    setzen(eSchuelerGeburtsdatum, row->value(kStammGeburtsdatum).toDate());
                if (!aenderungen.contains(kStammAbschluss))
                    eAbschluss->setCurrentIndex(eAbschluss->findText(wert(kStammAbschluss)));
            }
        } catch (const db::Error &) {
            // Read again at the next try.
        }
    }
    return false;
}

// Replaces all six counts, typed ones included, with the sums for the chosen period. The sums come
// split into excused and unexcused, whereas the entries show total and unexcused: 7 and 3 become
// 10 and 3, and Abschliessen computes the 7 again. A sum of 0 leaves its entry empty.
void TfrmZeugnisdaten::FehlzeitenUebernehmen()
{
    const TFehlzeiten f = FehlzeitenSumme(FDB, FSID, gewaehlt(eDatumVon), gewaehlt(eDatumBis));
    eFTG->setText(anzahlText(f.FTGE + f.FTGUE));
    eFTGUE->setText(anzahlText(f.FTGUE));
    eFST->setText(anzahlText(f.FSTE + f.FSTUE));
    eFSTUE->setText(anzahlText(f.FSTUE));
    // The late arrivals come along, so the three counts stay consistent.
    eVSP->setText(anzahlText(f.VSPE + f.VSPUE));
    eVSPUE->setText(anzahlText(f.VSPUE));
    eFTG->setFocus();
    // setText does not send textEdited, so the change has to be marked by hand.
    SetMDataChanged(true);
}

// Prints the absences for the period in the two pickers, not the counts in the entries. The
// service is fetched again at the click, and nothing happens without it.
void TfrmZeugnisdaten::FehlzeitenDrucken()
{
    if (const auto &drucken = TfrmSchuelerdaten::services().PrintFehlzeiten)
        drucken(this, FSID, gewaehlt(eDatumVon), gewaehlt(eDatumBis));
}

void TfrmZeugnisdaten::VersetzungsvermerkWaehlen()
{
    if (!gTextbausteine)
        return;
    // The area has to be set before the table is opened, since GetTBCodeFromTable takes no
    // argument that would name it. An empty code leaves the present entry as it is.
    gTextbausteine->ABereich = QStringLiteral("VS");
    const QString code = gTextbausteine->GetTBCodeFromTable();
    if (code.isEmpty())
        return;
    eVersetzungsvermerkKZ->setText(code);
    SetMDataChanged(true);
}

// Moves the card to another school year or half-year and replaces the card stored there. The
// global card and the open document are changed first, because the stored document must already
// show the new half-year; if anything then fails, both are put back. Returns true only after the
// commit.
bool TfrmZeugnisdaten::HalbjahrAendern()
{
    if (!gZeugnis || !gProg || !gProg->CheckPWAdmin())
        return false;
    const QString sj = eNewSchuljahr->currentText();
    const int hj = eNewHalbjahr->currentIndex() + 1;
    // The same condition as on the button, checked again so that a card is not moved onto its own
    // half-year: the step that clears the target would then hit the card itself.
    if (eNewSchuljahr->currentIndex() < 0 || (sj == gZeugnis->Schuljahr && hj == gZeugnis->Halbjahr))
        return false;
    // The question returns 1 for the first button; any other answer leaves everything untouched,
    // as nothing has been changed up to here.
    if (ShowQuestionDialog(
            this, QStringLiteral("Halbjahr wirklich \u00E4ndern?"),
            QStringLiteral("Das aktuelle Zeugnis wird in das angegebene Halbjahr verschoben.<br><br><b>Achtung:<br>Das "
                           "Verschieben von Zeugnissen in ein anderes Halbjahr kann zu Datenverlust f\u00FChren.</b><br><br>"
                           "Falls f\u00FCr dieses Halbjahr bereits ein anderes Zeugnis vorhanden ist, geht dieses verloren."
                           "<br><br>F\u00FCr jedes Halbjahr kann nur ein Zeugnis existieren.<br><br>F\u00FChren Sie diese "
                           "Funktion nur aus, wenn die Zeugnisse im falschen Halbjahr angelegt wurden und pr\u00FCfen Sie "
                           "vorher genau, ob das richtige Halbjahr eingestellt ist."),
            QStringLiteral("Halbjahr \u00E4ndern"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // Emptied before the attempt, because the error branch picks its message by this list and must
    // not see refusals from an earlier try.
    AbgelehnteNotenfelder.clear();
    TZLZeugnis &z = *gZeugnis;
    const QString altSJ = z.Schuljahr;
    const int altHJ = z.Halbjahr;
    wp::Document &doc = FEditor.wpDocument();
    // The document is saved before its fields are changed; these bytes are what the error branch
    // loads again. Anchor and cursor position are kept separately so that a selection can be
    // restored too.
    const QByteArray altDaten = ZeugnisDokumentDaten(doc);
    const int anker = FEditor.textCursor().anchor(), stelle = FEditor.textCursor().position();
    // The card has to carry the new values before the loop below, since the field texts are
    // produced from it.
    z.Schuljahr = sj;
    z.Halbjahr = hj;
    for (const char *feld : {"Halbjahr", "Halbjahr12", "Schuljahr"})
        FieldSetText(doc, QLatin1String(feld) + QStringLiteral("@zeugnis"),
                     z.GetFieldText(QLatin1String(feld), QString(), QStringLiteral("\n")));
    try {
        QString fehler;
        // Taken after the fields were set, so the stored text shows the new half-year. An empty
        // result means failure and is thrown as an error before the transaction begins: the
        // database is untouched and the same branch restores card and document.
        const QByteArray daten = ZeugnisDokumentDaten(doc, &fehler);
        if (daten.isEmpty())
            throw db::Error(db::ErrorCode::General, fehler);
        // The target half-year's card goes only together with the move, and never a locked one.
        db::Transaction t(FDB);
        // Counts locked cards of this pupil in the target half-year, leaving out the card being
        // moved. The check has to come before the deletion below, which would otherwise remove a
        // locked card.
        if (FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID=:SID AND Schuljahr=:Schuljahr "
                                      "AND Halbjahr=:Halbjahr AND MLock=:Gesperrt AND ID<>:ZID"),
                       {{QStringLiteral("SID"), z.SID},
                        {QStringLiteral("Schuljahr"), sj},
                        {QStringLiteral("Halbjahr"), hj},
                        {QStringLiteral("Gesperrt"), true},
                        {QStringLiteral("ZID"), z.ZID}})
                .toInt() > 0)
            throw db::Error(db::ErrorCode::General,
                            QStringLiteral("Das Zeugnis im Ziel-Halbjahr ist gesperrt. Das Zeugnis wurde nicht verschoben."));
        // Opened alone, without a window that read the card, the dialog compares with the card as stored now.
        const QByteArray gelesen = Gelesen.isEmpty() ? GetZeugnisKVZAsString(FDB, z.ZID) : Gelesen;
        // Frees the target half-year before the card is written there. The moved card is still
        // stored under its old half-year at this point, so the deletion does not reach it. Both
        // steps share one transaction, so a refused write does not get as far as the commit. Note
        // the argument order: half-year first, then school year.
        ZeugnisDelSIDHalbjahr(FDB, z.SID, hj, sj);
        TZeugnisRepository karten(FDB);
        const TKartenSchreibErgebnis geschrieben =
            karten.schreiben(z.ZID, gelesen, daten, {{QStringLiteral("Schuljahr"), sj}, {QStringLiteral("Halbjahr"), hj}});
        // Copied before the result is tested, because the repository object is gone once the
        // exception below leaves this block and the error branch needs the list.
        AbgelehnteNotenfelder = karten.abgelehnteNotenfelder();
        // A refused write is turned into an exception so that it takes the same way back as a
        // database error. The message names the card by its old half-year, since the card object
        // already holds the new one.
        if (!geschrieben.geschrieben())
            throw db::Error(db::ErrorCode::General,
                            QStringLiteral("Das Zeugnis (") +
                                ZeugnisBenennung(gSchueler ? gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname
                                                           : z.Name + QStringLiteral(", ") + z.Vorname,
                                                 altSJ, altHJ) +
                                QStringLiteral(") wurde nicht verschoben: ") +
                                geschrieben.Grund);
        t.commit();
    } catch (const db::Error &e) {
        // Nothing moved: the card, its document and the target half-year stay as they were.
        z.Schuljahr = altSJ;
        z.Halbjahr = altHJ;
        if (!altDaten.isEmpty()) {
            // The text as it was: the cursor goes back to its place in it.
            ZeugnisDokumentLaden(doc, altDaten);
            // characterCount includes the closing paragraph mark, so the last valid cursor
            // position is one less: a text of five characters counts 6 and ends at 5. Anchor and
            // position are limited to that.
            const int ende = FEditor.document()->characterCount() - 1;
            QTextCursor wieder(FEditor.document());
            // The anchor is set first and the position then moved with KeepAnchor; this restores
            // the selection together with its direction.
            wieder.setPosition(qMin(anker, ende));
            wieder.setPosition(qMin(stelle, ende), QTextCursor::KeepAnchor);
            FEditor.setTextCursor(wieder);
        }
        // A lost connection was said when it was met, with the offer to connect again.
        if (VerbindungVerloren(e))
            return false;
        // Without refused grade fields the message is shown as plain text. Otherwise it goes into
        // a formatted dialog, where line breaks have to be written as <br>, with the added note
        // that the entries in the card are kept.
        if (AbgelehnteNotenfelder.isEmpty())
            ShowPlainMessage(e.message());
        else
            ShowMessageDialog(this, QStringLiteral("Zeugnis nicht gespeichert"),
                              MsgText(e.message()).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                                  QStringLiteral("<br><br>Ihre Eingaben im Zeugnis bleiben erhalten."),
                              QStringLiteral("W"));
        return false;
    }
    // Set only after the commit, so it tells a completed move from an ordinary change; Vorbereiten
    // resets it for each run.
    MHalbjahrwechsel = true;
    SetMDataChanged(true);
    return true;
}

// Takes the card's own head out of the document by setting the kind to BeimDruck. The change is
// made in the editor's document only and is marked for the caller; nothing is written to the
// database here.
void TfrmZeugnisdaten::ZeugniskopfLoeschen()
{
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    if (ShowQuestionDialog(this, QStringLiteral("Zeugniskopf l\u00F6schen"),
                           QStringLiteral("Wenn im Zeugnisformular ein eigener Zeugniskopf eingef\u00FCgt ist, wird dieser aus "
                                          "dem Formular gel\u00F6scht."),
                           QStringLiteral("Zeugniskopf l\u00F6schen"), QStringLiteral("Abbrechen")) != 1)
        return;
    ZeugniskopfEinsetzen(FEditor.wpDocument(), TZeugniskopfArt::BeimDruck);
    FEditor.refreshPages();
    SetMDataChanged(true);
}

void TfrmZeugnisdaten::ZeugniskopfEinfuegen()
{
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    // Without options the head stays empty. The return value of ZeugniskopfEinsetzen decides: on
    // false the user is told that none is stored, and neither the pages nor the change flag are
    // touched.
    const QString kopf = gOptions ? gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString())
                                  : QString();
    if (!ZeugniskopfEinsetzen(FEditor.wpDocument(), TZeugniskopfArt::Eigener, kopf)) {
        ShowMessageDialog(this, QStringLiteral("Zeugniskopf einf\u00FCgen"),
                          QStringLiteral("Es ist kein eigener Zeugniskopf gespeichert."), QStringLiteral("I"));
        return;
    }
    FEditor.refreshPages();
    SetMDataChanged(true);
}

// Brings subject, course and profile fields of the open document up to the pupil's current data.
// Only the text in the editor is changed; the pupil and card objects are read, not written.
void TfrmZeugnisdaten::FaecherAktualisieren()
{
    if (!gProg || !gProg->CheckPWAdmin() || !gSchueler)
        return;
    if (ShowQuestionDialog(this, QStringLiteral("F\u00E4cher aktualisieren"),
                           QStringLiteral("Wahlf\u00E4cher, Fremdsprachen, Kurse, AG werden aus den Eintragungen bei den "
                                          "Sch\u00FClerstammdaten (Sch\u00FCler>Sch\u00FClerdaten>Unterricht) in das "
                                          "Zeugnisformular \u00FCbernommen."),
                           QStringLiteral("Daten aktualisieren"), QStringLiteral("Abbrechen")) != 1)
        return;
    const TZLSchueler &s = *gSchueler;
    wp::Document &doc = FEditor.wpDocument();
    // Found out once before the loop, because MergeFeldAusSchuelerdaten gets it for each field.
    const bool formularHatEN = FieldExists(doc, QStringLiteral("Note_EN@zeugnis"));
    QStringList namen;
    // Yields Fach_WPF1, Fach_WF1 and so on up to number 4; with the six names added below there
    // are 14 candidates, of which a form may have only some.
    for (int i = 1; i <= 4; ++i)
        namen << QStringLiteral("Fach_WPF%1").arg(i) << QStringLiteral("Fach_WF%1").arg(i);
    namen << QStringLiteral("Fach_Muttersprache") << QStringLiteral("Fach_Fremdsprachen") << QStringLiteral("Fach_FS1")
          << QStringLiteral("Fach_FS2") << QStringLiteral("Fach_FS3") << QStringLiteral("Text_AG");
    for (const QString &daten : std::as_const(namen)) {
        const QString feld = daten + QStringLiteral("@zeugnis");
        if (!FieldExists(doc, feld))
            continue;
        // The present text is the last resort. The pupil's data comes first, then the card's own
        // value for the field, and without a card the text that is already there, so a field with
        // no other source is not blanked. The argument of value_or is evaluated even when the
        // pupil's data supplies a text.
        const QString alt = wp::fieldText(doc, feld).value_or(QString());
        QString text = MergeFeldAusSchuelerdaten(s, formularHatEN, daten).value_or(
            gZeugnis ? gZeugnis->GetFieldText(daten, alt, QStringLiteral("\n")) : alt);
        FieldSetText(doc, feld, text);
    }
    // KursFS1 appears twice on purpose of the fields: it fills both Kurs_FS1 and Kurs_EN. A pupil
    // without an entry for a course leaves the text in the form as it stands.
    const QList<QPair<const char *, QString>> kurse = {
        {"Kurs_DE@zeugnis", s.KursDE},  {"Kurs_MA@zeugnis", s.KursMA},   {"Kurs_FS1@zeugnis", s.KursFS1},
        {"Kurs_EN@zeugnis", s.KursFS1}, {"Kurs_FS2@zeugnis", s.KursFS2}, {"Kurs_NW@zeugnis", s.KursNW}};
    for (const auto &[feld, kurs] : kurse)
        if (!kurs.isEmpty())
            FieldSetText(doc, QLatin1String(feld), kurs);
    // The pupil holds a short name, while the form shows the description looked up for it in the
    // PROFIL list. The same text goes into two fields, and without a profile both stay unchanged.
    if (!s.Profil.isEmpty()) {
        const QString profil = GetBezeichnungFromName(QStringLiteral("PROFIL"), s.Profil);
        FieldSetText(doc, QStringLiteral("Schwerpunkt@schueler"), profil);
        FieldSetText(doc, QStringLiteral("Profil_BZ@schueler"), profil);
    }
    FEditor.refreshPages();
}
