/*
 * Applies one chosen change to a batch of report-card documents. The window collects its input
 * pages into a single TZeugnisAenderung, and Lauf calls back with a document for which
 * ZeugnisAenderungAnwenden carries out that change. Besides editing the document, that function
 * adds the matching column values to a db::Params, so the text of the form and the database
 * columns stay in step. The list index of the chosen entry doubles as page index and as
 * TAenderungsArt, which ties the order of all three together. The own header is read from the
 * settings store at the start of a run, before the input is collected.
 */
#include "reportcards/fZeugnisseAendern.h"

#include "reportcards/fFormularAuswahl.h"

#include "core/Data.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>

// Reads a margin width typed in cm, with comma or point as decimal sign. "1,5" becomes 1.5 and
// gives about 850 twips (1440 to the inch, 2.54 cm to the inch). An empty text, "1.234,5" (two
// points after the replacement), a negative number or one above 20 gives nullopt, while 0 and 20
// themselves are accepted.
std::optional<int> RandInTwips(const QString &text)
{
    bool ok = false;
    const double cm = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || cm < 0 || cm > 20)
        return std::nullopt;
    return CmToTwips(cm);
}

namespace {
// Suffixes that are part of the field name in the document: "Klasse" + kZ addresses
// "Klasse@zeugnis". The same base name can exist with both suffixes, as Schulform_BZ and
// Schulbesuchsjahr do, and then both fields have to be filled.
const QString kZ = QStringLiteral("@zeugnis");
const QString kS = QStringLiteral("@schueler");

// Fixed day.month.year form for dates written into the document, with leading zeros: 5 March 2021
// becomes "05.03.2021". Callers check isValid() first, because an invalid date would give an empty
// string and blank the field.
QString datum(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Shared by the header change and the special search word of the text replacement. A header that
// cannot be inserted becomes an exception, so the caller does not go on as if the document had
// been changed.
void kopfEinsetzen(wp::Document &doc, const QString &kopf)
{
    if (!ZeugniskopfEinsetzen(doc, TZeugniskopfArt::Eigener, kopf))
        throw std::runtime_error("Der eigene Zeugniskopf ist leer oder kann nicht gelesen werden");
}

// Writes the pupil's current data over the fields of the document and puts class, level, school
// form and number into spalten. Two policies are mixed here: most fields are written even when the
// value is empty, which clears an outdated entry, while birth date, courses and mother tongue are
// left as they are when the pupil record has nothing for them.
void schuelerdaten(wp::Document &doc, const TZLSchueler &s, db::Params &spalten)
{
    const QString cr = QStringLiteral("\n");
    auto text = [&](const QString &daten) { return s.GetFieldText(daten, QString(), cr); };
    FieldSetText(doc, QStringLiteral("Name") + kS, s.Name);
    FieldSetText(doc, QStringLiteral("Vorname") + kS, s.Vorname);
    // An invalid birth date leaves the date already printed in the document alone.
    if (s.Geburtsdatum.isValid())
        FieldSetText(doc, QStringLiteral("Geburtsdatum") + kS, datum(s.Geburtsdatum));
    FieldSetText(doc, QStringLiteral("Geburtsort") + kS, s.Geburtsort);
    // Pairs of document field and pupil data name, needed because the two differ in places:
    // "Profil@schueler" takes its text from "Profil_BZ", and two field names share "Schulform_BZ".
    // The last two entries differ only in the case of their first letter and are separate fields.
    const struct {
        const char *feld, *daten;
    } felder[] = {{"SchulformB", "Schulform_BZ"},
                  {"Schulform_BZ", "Schulform_BZ"},
                  {"Schwerpunkt", "Schwerpunkt"},
                  {"Profil", "Profil_BZ"},
                  {"Bildungsgang", "Bildungsgang"},
                  {"Ausbildungsberuf", "Ausbildungsberuf"},
                  {"Ausbildungsbetrieb", "Ausbildungsbetrieb"},
                  {"Klassenlehrer", "Klassenlehrer"},
                  {"Betreuer", "Betreuer"},
                  {"Schulbesuchsjahr", "Schulbesuchsjahr"},
                  {"DerDieSchuelerIn", "DerDieSchuelerIn"},
                  {"derdieSchuelerIn", "derdieSchuelerIn"}};
    for (const auto &f : felder)
        FieldSetText(doc, QLatin1String(f.feld) + kS, text(QLatin1String(f.daten)));
    // The older spellings of the pupil-noun field, as old templates carry them.
    for (const QString &alt : {QString::fromUtf8("Der Sch\xEF\xBF\xBDler/Die Sch\xEF\xBF\xBDlerin@schueler"),
                               QString::fromUtf8("Der Sch\xC3\x83\xC2\xBCler/Die Sch\xC3\x83\xC2\xBClerin@schueler")})
        FieldSetText(doc, alt, text(QStringLiteral("DerDieSchuelerIn")));
    // Holds pointers into s, so no strings are copied; they stay valid because s outlives the
    // loop. KursFS1 feeds two fields, Kurs_FS1 and Kurs_EN, so a document can use either name for
    // the first foreign language.
    const struct {
        const char *feld;
        const QString *kurs;
    } kurse[] = {{"Kurs_DE", &s.KursDE}, {"Kurs_MA", &s.KursMA}, {"Kurs_FS1", &s.KursFS1},
                 {"Kurs_EN", &s.KursFS1}, {"Kurs_FS2", &s.KursFS2}, {"Kurs_NW", &s.KursNW}};
    for (const auto &k : kurse)
        if (!k.kurs->isEmpty())
            FieldSetText(doc, QLatin1String(k.feld) + kZ, *k.kurs);
    // Subject title and course are changed together or not at all, so the title cannot end up
    // belonging to a different course than the one shown beside it.
    if (!s.Relikurs.isEmpty()) {
        FieldSetText(doc, QStringLiteral("Fach_RE") + kZ, GetBezeichnungFromName(QStringLiteral("RE"), s.Relikurs));
        FieldSetText(doc, QStringLiteral("Kurs_RE") + kZ, s.Relikurs);
    }
    if (!s.Muttersprache.isEmpty())
        FieldSetText(doc, QStringLiteral("Fach_MSP") + kZ, GetBezeichnungFromName(QStringLiteral("HS"), s.Muttersprache));
    FieldSetText(doc, QStringLiteral("Schulform") + kZ, s.Schulform);
    FieldSetText(doc, QStringLiteral("Schulform_BZ") + kZ, text(QStringLiteral("Schulform_BZ")));
    FieldSetText(doc, QStringLiteral("Stufe") + kZ, QString::number(s.Stufe));
    FieldSetText(doc, QStringLiteral("Schulbesuchsjahr") + kZ, text(QStringLiteral("Schulbesuchsjahr")));
    FieldSetText(doc, QStringLiteral("Klasse") + kZ, s.Klasse);
    FieldSetText(doc, QStringLiteral("Abschluss") + kZ, text(QStringLiteral("Abschluss")));
    // The columns get the raw values, not the field texts: Stufe goes in as a number here,
    // although the document received it as a string.
    spalten.insert(QStringLiteral("Klasse"), s.Klasse);
    spalten.insert(QStringLiteral("Stufe"), s.Stufe);
    spalten.insert(QStringLiteral("Schulform"), s.Schulform);
    // As at creation: no number is no value.
    spalten.insert(QStringLiteral("SchuelerNr"), s.SNR >= 1 ? QVariant(QString::number(s.SNR)) : QVariant(QMetaType::fromType<QString>()));
}
} // namespace

// Carries out exactly one kind of change, chosen by a.Art; values that belong to other kinds are
// ignored. schueler may be null except for Schuelerstammdaten. spalten is only added to, and only
// by the issue date and the pupil data; the other kinds affect the document alone. Failures that
// must stop the change are thrown as std::runtime_error.
void ZeugnisAenderungAnwenden(wp::Document &doc, const TZeugnisAenderung &a, const TZLSchueler *schueler, db::Params &spalten)
{
    switch (a.Art) {
    case TAenderungsArt::Ausgabedatum:
        // Each of the four entries stands for itself: an empty or invalid one leaves its field
        // unchanged, so a single date can be altered without retyping the rest. The issue date is
        // the one that also goes into the columns, there as a QDate and not as formatted text.
        if (a.Ausgabedatum.isValid()) {
            FieldSetText(doc, QStringLiteral("Ausstellungsdatum") + kZ, datum(a.Ausgabedatum));
            spalten.insert(QStringLiteral("Ausstellungsdatum"), a.Ausgabedatum);
        }
        if (a.Konferenzdatum.isValid())
            FieldSetText(doc, QStringLiteral("Konferenzdatum") + kZ, datum(a.Konferenzdatum));
        if (!a.Unterrichtsbeginn.isEmpty()) {
            // Two field names carry the same information, so both are set from the one input.
            FieldSetText(doc, QStringLiteral("Unterrichtsbeginn") + kZ, a.Unterrichtsbeginn);
            FieldSetText(doc, QStringLiteral("WiederbeginnUnterricht") + kZ, a.Unterrichtsbeginn);
        }
        if (!a.Elternsprechtag.isEmpty())
            FieldSetText(doc, QStringLiteral("Elternsprechtag") + kZ, a.Elternsprechtag);
        break;
    case TAenderungsArt::Schuldaten: {
        // The place is listed twice because it fills both the school's address field and the place
        // of issue. Empty inputs are skipped, so clearing a line in the window does not erase that
        // text in the documents.
        const struct {
            const char *feld;
            const QString *wert;
        } felder[] = {{"Schulname1@schule", &a.Schulname1}, {"Schulname2@schule", &a.Schulname2},
                      {"Schulname3@schule", &a.Schulname3}, {"Schulnummer@schule", &a.Schulnummer},
                      {"Ort@schule", &a.Ort},               {"Ausstellungsort@zeugnis", &a.Ort}};
        for (const auto &f : felder)
            if (!f.wert->isEmpty())
                FieldSetText(doc, QLatin1String(f.feld), *f.wert);
        break;
    }
    case TAenderungsArt::Schuelerstammdaten:
        // Checked before the first field is written, so a report card without a pupil keeps its
        // old data untouched.
        if (!schueler)
            throw std::runtime_error("Der Sch\u00FCler des Zeugnisses wurde nicht gefunden");
        schuelerdaten(doc, *schueler, spalten);
        break;
    case TAenderungsArt::Zeugniskopf:
        kopfEinsetzen(doc, a.Zeugniskopf);
        break;
    case TAenderungsArt::Seitenrand: {
        // Works on a copy of the page setup and writes it back as a whole, so the margins not
        // chosen keep their values. The side is recognised by the display text of the combo box,
        // which means these words must match the entries added in the constructor.
        wp::PageSetup p = doc.pageSetup();
        if (a.Rand == QLatin1String("oben")) {
            p.marginTop = a.RandTwips;
            // The distance of the page header moves along with the top margin, as the footer
            // distance does with the bottom one. Right and left have no such partner.
            p.headerDistance = a.RandTwips;
        } else if (a.Rand == QLatin1String("unten")) {
            p.marginBottom = a.RandTwips;
            p.footerDistance = a.RandTwips;
        } else if (a.Rand == QLatin1String("rechts")) {
            p.marginRight = a.RandTwips;
        } else if (a.Rand == QLatin1String("links")) {
            p.marginLeft = a.RandTwips;
        }
        doc.setPageSetup(p);
        break;
    }
    case TAenderungsArt::Schriften:
        // This style exists under two spellings, with and without the umlaut, so the font is set
        // for both. Other names are used exactly as typed or chosen.
        if (a.Stil == QStringLiteral("F\u00E4cher")) {
            StyleSetFont(doc, QStringLiteral("F\u00E4cher"), a.Schrift);
            StyleSetFont(doc, QStringLiteral("Faecher"), a.Schrift);
        } else {
            StyleSetFont(doc, a.Stil, a.Schrift);
        }
        break;
    case TAenderungsArt::Feld:
        // Renaming needs both names; if either is empty the document stays as it is.
        if (!a.Alt.isEmpty() && !a.Neu.isEmpty())
            FieldRename(doc, a.Alt, a.Neu);
        break;
    case TAenderungsArt::TextErsetzen:
        // The search text "EigenerZeugniskopf" is a command word: instead of a text replacement,
        // the stored header is inserted and the new text is ignored. The comparison is exact and
        // the input is not trimmed, so a leading blank or different case makes it an ordinary
        // search.
        if (a.Alt == QLatin1String("EigenerZeugniskopf"))
            kopfEinsetzen(doc, a.Zeugniskopf);
        else
            wp::replaceAll(doc, a.Alt, a.Neu);
        break;
    case TAenderungsArt::Fachanmerkung:
        // The target is a bookmark whose name is "A_" plus the subject code, so the input "MA"
        // writes to "A_MA".
        BookmarkSetText(doc, QStringLiteral("A_") + a.Fach, a.Anmerkung, false);
        break;
    }
}

// Builds the tool area above the controls inherited from the base window. The order of the list
// entries and of the seite() calls must stay equal, since one index selects both: entry 4 is the
// page margin and page 4 is "Seitenrand". A new kind of change has to be inserted at the same
// position in the list, the pages and TAenderungsArt.
TfrmZeugnisseAendern::TfrmZeugnisseAendern(db::Connection &c, QWidget *parent)
    : TfrmZeugnisStapel(c, QStringLiteral("\u00C4nderung ausf\u00FChren"), parent)
{
    setObjectName(QStringLiteral("frmZeugnisseAendern"));
    auto *v = new QVBoxLayout(werkzeug());
    cbAuswahl = new QComboBox(werkzeug());
    cbAuswahl->setObjectName(QStringLiteral("cbAuswahl"));
    cbAuswahl->addItems({QStringLiteral("Ausgabedatum \u00E4ndern"), QStringLiteral("Schuldaten aktualisieren"),
                         QStringLiteral("Sch\u00FClerstammdaten aktualisieren"), QStringLiteral("Zeugniskopf einf\u00FCgen / \u00E4ndern"),
                         QStringLiteral("Seitenrand der Zeugnisformulare \u00E4ndern"), QStringLiteral("Schriftarten \u00E4ndern"),
                         QStringLiteral("Datenfeld umbennenen"), QStringLiteral("Text ersetzen"), QStringLiteral("Fachanmerkung einf\u00FCgen")});
    v->addWidget(cbAuswahl);
    pcSeiten = new QStackedWidget(werkzeug());
    pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    v->addWidget(pcSeiten, 1);
    // Adds the next page to the stack; its index results from the call order. The returned layout
    // belongs to the page widget, which zeile() fetches through parentWidget() to parent its line
    // edits.
    auto seite = [this](const char *name) {
        auto *w = new QWidget(pcSeiten);
        w->setObjectName(QLatin1String(name));
        pcSeiten->addWidget(w);
        return new QFormLayout(w);
    };
    auto zeile = [this](QFormLayout *f, const char *name, const QString &label) {
        auto *e = new QLineEdit(f->parentWidget());
        e->setObjectName(QLatin1String(name));
        f->addRow(label, e);
        return e;
    };
    QFormLayout *f = seite("Ausgabedatum");
    eAusgabedatum = zeile(f, "eAusgabedatum", QStringLiteral("Ausgabedatum (TT.MM.JJJJ)"));
    eKonferenzdatum = zeile(f, "eKonferenzdatum", QStringLiteral("Konferenzdatum (TT.MM.JJJJ)"));
    eUnterrichtsbeginn = zeile(f, "eUnterrichtsbeginn", QStringLiteral("Wiederbeginn des Unterrichts"));
    eElternsprechtag = zeile(f, "eElternsprechtag", QStringLiteral("Elternsprechtag"));
    f = seite("Schuldaten");
    eOrt = zeile(f, "eOrt", QStringLiteral("Ort"));
    eSchulname1 = zeile(f, "eSchulname1", QStringLiteral("Schulname 1"));
    eSchulname2 = zeile(f, "eSchulname2", QStringLiteral("Schulname 2"));
    eSchulname3 = zeile(f, "eSchulname3", QStringLiteral("Schulname 3"));
    eSchulnummer = zeile(f, "eSchulnummer", QStringLiteral("Schulnummer"));
    seite("Schuelerstammdaten")->addRow(new QLabel(QStringLiteral("Die Sch\u00FClerstammdaten werden neu in die Zeugnisse eingetragen.")));
    f = seite("Zeugniskopf");
    auto *btKopf = new QPushButton(QStringLiteral("Zeugniskopf bearbeiten"), f->parentWidget());
    btKopf->setObjectName(QStringLiteral("btZeugniskopf"));
    // Evaluated once during construction, so the header editor has to be registered before this
    // window is created for the button to be usable.
    btKopf->setEnabled(bool(ZeugniskopfEditor()));
    f->addRow(btKopf);
    f = seite("Seitenrand");
    cbSeitenrandAuwahl = new QComboBox(f->parentWidget());
    cbSeitenrandAuwahl->setObjectName(QStringLiteral("cbSeitenrandAuwahl"));
    cbSeitenrandAuwahl->addItems({QStringLiteral("oben"), QStringLiteral("unten"), QStringLiteral("rechts"), QStringLiteral("links")});
    cbSeitenrandAuwahl->setCurrentIndex(1);
    f->addRow(QStringLiteral("Seitenrand"), cbSeitenrandAuwahl);
    eRand = zeile(f, "eRand", QStringLiteral("Breite in cm"));
    f = seite("Schriften");
    cbSchriftFelderAuswahl = new QComboBox(f->parentWidget());
    cbSchriftFelderAuswahl->setObjectName(QStringLiteral("cbSchriftFelderAuswahl"));
    cbSchriftFelderAuswahl->setEditable(true);
    cbSchriftFelderAuswahl->addItems({QStringLiteral("Noten"), QStringLiteral("Textfelder"), QStringLiteral("Datenfelder"),
                                      QStringLiteral("F\u00E4cher"), QStringLiteral("Anmerkungen"), QStringLiteral("Schuelername"),
                                      QStringLiteral("Schulname1"), QStringLiteral("Schulname2")});
    cbSchriftFelderAuswahl->setCurrentText(QStringLiteral("Textfelder"));
    f->addRow(QStringLiteral("Stilvorlage"), cbSchriftFelderAuswahl);
    auto *btSchrift = new QPushButton(QStringLiteral(" Schrift ausw\u00E4hlen"), f->parentWidget());
    btSchrift->setObjectName(QStringLiteral("btSchrift"));
    lbFont = new QLabel(f->parentWidget());
    lbFont->setObjectName(QStringLiteral("lbFont"));
    f->addRow(btSchrift, lbFont);
    f = seite("Feld");
    eFieldNameOld = zeile(f, "eFieldNameOld", QStringLiteral("Alter Feldname"));
    eFieldNameNew = zeile(f, "eFieldNameNew", QStringLiteral("Neuer Feldname"));
    f = seite("TextErsetzen");
    eReplaceTextOld = zeile(f, "eReplaceTextOld", QStringLiteral("Alter Text"));
    eReplaceTextNew = zeile(f, "eReplaceTextNew", QStringLiteral("Neuer Text"));
    f = seite("Fachanmerkung");
    eAnmerkungFachname = zeile(f, "eAnmerkungFachname", QStringLiteral("Fachk\u00FCrzel"));
    eAnmerkung = zeile(f, "eAnmerkung", QStringLiteral("Anmerkung"));
    auto *btSicherung = new QPushButton(QStringLiteral(" Datensicherung"), werkzeug());
    btSicherung->setObjectName(QStringLiteral("btDatensicherung"));
    v->addWidget(btSicherung);
    // Buttons in a QDialog are auto-default otherwise, and Enter in one of the line edits could
    // then open the font choice, the header editor or start a backup.
    for (QPushButton *b : {btKopf, btSchrift, btSicherung})
        b->setAutoDefault(false);

    FSchrift = QFont(QStringLiteral("Arial"), 10);
    schriftZeigen();
    connect(cbAuswahl, &QComboBox::currentIndexChanged, pcSeiten, &QStackedWidget::setCurrentIndex);
    connect(btSchrift, &QPushButton::clicked, this, [this] {
        if (ZLSchriftWaehlen(this, FSchrift))
            schriftZeigen();
    });
    // The editor opens only after the admin check has passed. Its result is not needed here,
    // because the stored header is read again when the changes are run.
    connect(btKopf, &QPushButton::clicked, this, [this] {
        if (ZeugniskopfEditor() && gProg && gProg->CheckPWAdmin())
            ZeugniskopfEditor()(this);
    });
    connect(btSicherung, &QPushButton::clicked, this, [] {
        if (dmData)
            dmData->DBAutoBackup();
    });
    connect(btAusfuehren, &QPushButton::clicked, this, [this] { btAusfuehrenClick(); });
    // The close button ends the window with accept, which makes Execute return true. Dropping the
    // connection to reject keeps one click from triggering both.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    disconnect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] { ZeugnisseAendernHilfe(this, false); });
}

// Has to run after each change of FSchrift; the label shows the name and size, such as "Arial
// 10pt", in the font itself.
void TfrmZeugnisseAendern::schriftZeigen()
{
    lbFont->setFont(FSchrift);
    lbFont->setText(FSchrift.family() + QLatin1Char(' ') + QString::number(FSchrift.pointSize()) + QStringLiteral("pt"));
}

// Fills the title, the inputs and the list before the window is shown. Without school data the
// term defaults to 1 and the inputs keep their content. The prefilled values count as input:
// running the school data change without touching anything writes the current school data into the
// ticked report cards.
void TfrmZeugnisseAendern::Vorbereiten(const QString &aKlasse)
{
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    FHalbjahr = gSchule ? gSchule->Halbjahr : 1;
    lbTitel->setText(QStringLiteral("Nachtr\u00E4gliche \u00C4nderungen an Zeugnissen ") + FSchuljahr + QStringLiteral("  ") +
                     QString::number(FHalbjahr) + QStringLiteral(". Halbjahr"));
    if (gSchule) {
        const TZLSchule &s = *gSchule;
        eSchulname1->setText(s.schulname1);
        eSchulname2->setText(s.schulname2);
        eSchulname3->setText(s.schulname3);
        eOrt->setText(s.ort);
        eSchulnummer->setText(s.schulnummer);
        // A date not set is shown as an empty line, which Aenderung() turns back into an invalid
        // date and which then changes nothing.
        eAusgabedatum->setText(s.DatZeugnisausgabe.isValid() ? DateToStrDef(s.DatZeugnisausgabe) : QString());
        eKonferenzdatum->setText(s.DatZeugniskonferenz.isValid() ? DateToStrDef(s.DatZeugniskonferenz) : QString());
        eUnterrichtsbeginn->setText(s.Unterrichtsbeginn);
        eElternsprechtag->setText(s.Elternsprechtag);
    }
    SetAuswahl(TAenderungsArt::Ausgabedatum);
    ListeFuellen(aKlasse, true);
}

// Sets the page directly as well, because the combo box emits no signal when its index is already
// the wanted one.
void TfrmZeugnisseAendern::SetAuswahl(TAenderungsArt art)
{
    cbAuswahl->setCurrentIndex(int(art));
    pcSeiten->setCurrentIndex(int(art));
}

bool TfrmZeugnisseAendern::Execute(const QString &aKlasse)
{
    if (gProg && gProg->ReadOnly) {
        gProg->CheckReadOnly(true);
        return false;
    }
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Reads the inputs of all pages, whichever kind is selected; ZeugnisAenderungAnwenden picks what
// it needs by Art. Returns nullopt, after a message, when the margin is the chosen kind and its
// width is unusable. FZeugniskopf must be up to date before the call, since it is copied here.
std::optional<TZeugnisAenderung> TfrmZeugnisseAendern::Aenderung()
{
    TZeugnisAenderung a;
    a.Art = TAenderungsArt(cbAuswahl->currentIndex());
    auto datumLesen = [](const QLineEdit *e) {
        const QString t = e->text().trimmed();
        return t.isEmpty() ? QDate() : StrToDateInput(t);
    };
    a.Ausgabedatum = datumLesen(eAusgabedatum);
    // The date the user typed is the one written.
    a.Konferenzdatum = datumLesen(eKonferenzdatum);
    a.Unterrichtsbeginn = eUnterrichtsbeginn->text();
    a.Elternsprechtag = eElternsprechtag->text();
    a.Ort = eOrt->text();
    a.Schulname1 = eSchulname1->text();
    a.Schulname2 = eSchulname2->text();
    a.Schulname3 = eSchulname3->text();
    a.Schulnummer = eSchulnummer->text();
    a.Zeugniskopf = FZeugniskopf;
    a.Rand = cbSeitenrandAuwahl->currentText();
    a.Stil = cbSchriftFelderAuswahl->currentText();
    a.Schrift = FSchrift;
    // Alt and Neu serve two pages. Field names are trimmed, whereas blanks in the search and
    // replacement texts are kept because they can be part of what is to be replaced.
    if (a.Art == TAenderungsArt::Feld) {
        a.Alt = eFieldNameOld->text().trimmed();
        a.Neu = eFieldNameNew->text().trimmed();
    } else {
        a.Alt = eReplaceTextOld->text();
        a.Neu = eReplaceTextNew->text();
    }
    a.Fach = eAnmerkungFachname->text().trimmed();
    a.Anmerkung = eAnmerkung->text();
    // The width is checked only for this kind, so an empty margin input does not block the other
    // changes.
    if (a.Art == TAenderungsArt::Seitenrand) {
        const std::optional<int> twips = RandInTwips(eRand->text());
        if (!twips) {
            ShowMessageDialog(this, QStringLiteral("Seitenrand"),
                              QStringLiteral("Bitte geben Sie die Breite des Seitenrands in cm ein (zum Beispiel 1,5)."),
                              QStringLiteral("W"));
            return std::nullopt;
        }
        a.RandTwips = *twips;
    }
    return a;
}

// Runs the selected change and returns the results. The list is empty when the program is
// read-only, the question is not confirmed or the input is refused. The read-only state is tested
// here too, as this method can be reached without going through Execute.
QList<TStapelErgebnis> TfrmZeugnisseAendern::btAusfuehrenClick()
{
    if (gProg && gProg->ReadOnly) {
        gProg->CheckReadOnly(true);
        return {};
    }
    if (ShowQuestionDialog(this, QStringLiteral("Zeugnisse \u00E4ndern/aktualisieren"),
                           QStringLiteral("Die ausgew\u00E4hlten \u00C4nderungen werden an allen angekreuzten Zeugnissen vorgenommen.</b><br><br>"
                                          "<b>Wichtig: Vor gr\u00F6\u00DFeren \u00C4nderungen sollten Sie zu Sicherheit eine aktuelle "
                                          "Datensicherung anlegen. (Datei>Datensicherung)<b>"),
                           QStringLiteral("\u00C4nderungen ausf\u00FChren"), QStringLiteral("Abbrechen")) != 1)
        return {};
    // Read anew for each run and before Aenderung(), so a header edited a moment ago through the
    // button is the one inserted.
    if (gOptions)
        FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    const std::optional<TZeugnisAenderung> a = Aenderung();
    if (!a)
        return {};
    // The callback captures this local by reference; it lives until the method returns and so
    // covers the whole run.
    const TZeugnisAenderung aenderung = *a;
    const QList<TStapelErgebnis> erg = Lauf(
        [&aenderung](db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc, db::Params &kopf) {
            // LoadSchueler delivers through the global gSchueler, so its return value is tested as
            // well: a pointer alone would not prove that it belongs to this row. A failed load is
            // passed on as null, which matters only for the pupil data change; the other kinds
            // still go through.
            const bool mitSchueler = LoadSchueler(zeile.SchuelerID, c) && gSchueler;
            ZeugnisAenderungAnwenden(doc, aenderung, mitSchueler ? gSchueler : nullptr, kopf);
        });
    Zusammenfassen(erg, QStringLiteral("Zeugnisse wurden ge\u00E4ndert"),
                   QStringLiteral("Die ausgew\u00E4hlten \u00C4nderungen wurden in die Zeugnisformulare eingetragen.<br><br>Sie k\u00F6nnen "
                                  "die betreffenden Zeugnisse jetzt im Zeugnisfenster kontrollieren.<br>(Zeugnis>Zeugnisformular)"));
    return erg;
}
