/*
 * Lets the user delete report cards, grade collection entries, pupils, some of their details or
 * all data from one tabbed dialog, and documents or absences by date range from a second one.
 * Vorbereiten takes over the school year and fills the tabs from the selection in FAuswahl. The
 * handlers that delete directly run inside sicher, find out what is affected, ask through frage
 * and delete inside ausfuehren. FGeloescht links the last two: it tells sicher whether a database
 * error came before or after the deletion. The date range dialog does its own counting, asking and
 * error messages.
 */
#include "grades/fDatenLoeschen.h"

#include "grades/ZLDatenLoeschen.h"
#include "grades/ZLVersetzung.h"

#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDirBackupZIP.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The message parts are rich text put together by concatenation. T1 and T3 end with two line
// breaks because T2 follows them directly, while T2 ends without any because frage puts its own
// break before the sentence with the count.
const QString T1 = QStringLiteral("Normalerweise sollten alte Zeugnisse in der Datenbank verbleiben, um auch nachträglich "
                                  "noch abrufbar zu sein.<br><br>");
// A function and not a constant like its neighbours, because the hint on how to back up comes from
// SicherungsWeg and depends on the connection. The bold tag opened in the first literal stays open
// across that hint and is closed after it, so both ends have to be changed together.
QString T2(const db::Connection &c)
{
    return QStringLiteral("<b>Dieser Vorgang kann nicht rückgängig gemacht werden. Erstellen Sie vorher eine aktuelle "
                          "Datensicherung. ") +
           SicherungsWeg(c) + QStringLiteral("</b>");
}
const QString T3 = QStringLiteral("Normalerweise können alte Schüler als Abgänger markiert werden und in der Datenbank "
                                  "verbleiben, um auch nachträglich noch abrufbar zu sein.<br><br>");
// Must stay above N1. Constants of one source file are initialised in the order of their
// definition, and N1 copies this text while it is being built.
const QString kPfad = QStringLiteral("\"Schüler>Schülerdaten>Unterricht\"");
const QString N1 = QStringLiteral("Bei allen Schülern werden die unter ") + kPfad +
                   QStringLiteral(" eingetragenen Fächerzuordnungen gelöscht.<br><br>(Pflichtfächer, Wahlfächer, AG, "
                                  "Religionsunterricht, Förderunterricht, Fremdsprachen, Kurse, Ganztagsangebote)");
// Used in three places that have to agree: the hint on the last tab, the check that enables the
// button while typing, and the check in btAllesLoeschenClick. The comparison is exact, so other
// capitals or an additional space do not match.
const QString kSatz = QStringLiteral("ICH WILL ALLES LÖSCHEN");

// Short local name for LoeschAnzahl, which gets the number with the wording for one and for
// several. Callers pass a noun alone for the question or a whole sentence ending for the closing
// box.
QString zahl(int n, const char *einzahl, const char *mehrzahl)
{
    return LoeschAnzahl(n, einzahl, mehrzahl);
}

// What a deletion left (locked, changed or added on another machine), for its closing box.
QString geblieben(const TSchuelerLoeschung &l)
{
    // Stays empty when nothing was left behind, so callers can append it without a check, and
    // btLoeschenClick can use it to tell whether there is something to report. Each line goes
    // through MsgText, the breaks are added outside it because they are meant as markup.
    QString text;
    for (const QString &zeile : SchuelerLoeschungGeblieben(l))
        text += QStringLiteral("<br><br>") + MsgText(zeile);
    return text;
}

// The closing box of a deletion: how many it deleted and what it left.
QString geloescht(const TSchuelerLoeschung &l, const char *einzahl, const char *mehrzahl)
{
    return zahl(l.Geloescht, einzahl, mehrzahl) + geblieben(l);
}

const QString kNotensammlung = QStringLiteral("Notensammlung löschen");

// The query has to select two columns and bind :ID. An empty result means that there is no such
// row: a row with two blank names still gives the space between them, so readSchueler can use
// isEmpty as its test for a deleted pupil.
QString nameVon(db::Connection &c, const QString &sql, int id)
{
    db::Rows q = c.query(sql, {{QStringLiteral("ID"), id}});
    return q.next() ? q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() : QString();
}

void fuellen(QComboBox *box, const QStringList &eintraege, int auswahl)
{
    // Filling an empty combo box makes Qt select its first entry, so the wanted index is set last.
    // With -1 the user has to choose before deleting. The fill does not emit activated, which is
    // why callers that clear the selection also disable the button themselves.
    box->clear();
    box->addItems(eintraege);
    box->setCurrentIndex(auswahl);
}

// The progress of a long deletion in the wait window; the run itself is one transaction.
TLoeschFortschritt fortschritt(const QString &was = QStringLiteral("Schüler löschen"))
{
    // The text is captured by value because the callback is used after this function has returned.
    // Up to 20 items nothing is shown. With 45 items the window is updated at 10, 20, 30, 40 and
    // 45, so the last step appears even when it is no multiple of ten. ausfuehren hides the window
    // again.
    return [was](int done, int total) {
        if (gProg && total > 20 && (done % 10 == 0 || done == total))
            gProg->ShowWaitInfo(was + QStringLiteral(": ") + QString::number(done) + QStringLiteral(" von ") +
                                QString::number(total));
    };
}

} // namespace

// Builds the three tabs and connects the buttons, but reads nothing from the database. The labels,
// the lists and the fields for year and selection get their content in Vorbereiten, which
// therefore has to run before the dialog is shown.
TfrmDatenLoeschen::TfrmDatenLoeschen(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDatenLoeschen"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Daten löschen"), QStringLiteral("lbTitel"), 1.3, this));
    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    haupt->addWidget(pgc, 1);

    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field such
    // as eAllesLoeschen would then press one of them. With this off a deletion needs a click on
    // its button or a key press while it has the focus.
    auto knopf = [this](const QString &name, const QString &text = QStringLiteral(" Löschen")) {
        QPushButton *b = ZLButton(text, name, this);
        b->setAutoDefault(false);
        return b;
    };
    auto combo = [this](const QString &name) {
        auto *cb = new QComboBox(this);
        cb->setObjectName(name);
        cb->setMinimumWidth(150);
        return cb;
    };
    auto label = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };

    // Report cards and the grade collection.
    auto *tbsZeugnisse = new QWidget;
    // The page is created without a parent because addTab below hands it to the tab widget. The
    // labels, boxes and buttons start as children of the dialog and move to the page when their
    // grid is added to its layout.
    tbsZeugnisse->setObjectName(QStringLiteral("tbsZeugnisse"));
    auto *zl = new QVBoxLayout(tbsZeugnisse);
    lbSchuljahr = label(QStringLiteral("lbSchuljahr"));
    zl->addWidget(lbSchuljahr);
    lbZeugnisAktuell = label(QStringLiteral("lbZeugnisAktuell"));
    // The label will show a pupil's name. Qt's default format guesses whether a text is markup, so
    // a name containing something like a tag would be rendered and not shown as stored. The other
    // labels with names are set to plain text for the same reason.
    lbZeugnisAktuell->setTextFormat(Qt::PlainText);
    btDelZeugnisSchuelerAktuell = knopf(QStringLiteral("btDelZeugnisSchuelerAktuell"));
    cbKlassen = combo(QStringLiteral("cbKlassen"));
    btDelZeugnisKlasse = knopf(QStringLiteral("btDelZeugnisKlasse"));
    cbNotenauswahl = combo(QStringLiteral("cbNotenauswahl"));
    btDelNotensammlung = knopf(QStringLiteral("btDelNotensammlung"));
    lbZeugnisseAlle = label(QStringLiteral("lbZeugnisseAlle"));
    lbZeugnisseAlle->setTextFormat(Qt::PlainText);
    btDelZeugnisSchuelerAlle = knopf(QStringLiteral("btDelZeugnisSchuelerAlle"));
    btDELNotensammlungAlle = knopf(QStringLiteral("btDELNotensammlungAlle"));
    auto *zg = new QGridLayout;
    // Adds one line to a grid: text, optional choice, button. The row number is taken once before
    // anything is added, since rowCount grows with the first widget and the button would otherwise
    // land one row lower than its text. A null choice leaves the middle column empty.
    auto zeile = [](QGridLayout *g, QWidget *text, QWidget *auswahl, QPushButton *b) {
        const int r = g->rowCount();
        g->addWidget(text, r, 0);
        if (auswahl)
            g->addWidget(auswahl, r, 1);
        g->addWidget(b, r, 2);
    };
    zeile(zg, lbZeugnisAktuell, nullptr, btDelZeugnisSchuelerAktuell);
    zeile(zg, new QLabel(QStringLiteral("Alle Zeugnisse des Halbjahres einer Klasse"), this), cbKlassen, btDelZeugnisKlasse);
    zeile(zg, new QLabel(QStringLiteral("Notensammlung des Halbjahres"), this), cbNotenauswahl, btDelNotensammlung);
    zeile(zg, lbZeugnisseAlle, nullptr, btDelZeugnisSchuelerAlle);
    zeile(zg, new QLabel(QStringLiteral("Komplette Notensammlung aller Halbjahre"), this), nullptr, btDELNotensammlungAlle);
    zg->setColumnStretch(0, 1);
    zl->addLayout(zg);
    zl->addStretch();
    pgc->addTab(tbsZeugnisse, QStringLiteral("Zeugnisse"));

    // Pupils.
    auto *tbsSchueler = new QWidget;
    tbsSchueler->setObjectName(QStringLiteral("tbsSchueler"));
    auto *sl = new QVBoxLayout(tbsSchueler);
    lbSchuelerAktuell = label(QStringLiteral("lbSchuelerAktuell"));
    lbSchuelerAktuell->setTextFormat(Qt::PlainText);
    btDELSchuelerAktuell = knopf(QStringLiteral("btDELSchuelerAktuell"));
    cbAbgangdatum = combo(QStringLiteral("cbAbgangdatum"));
    btDELSchuelerAbgang = knopf(QStringLiteral("btDELSchuelerAbgang"));
    cbSchuelerKlasse = combo(QStringLiteral("cbSchuelerKlasse"));
    btDelSchuelerKlasse = knopf(QStringLiteral("btDelSchuelerKlasse"));
    // This button and the next one open a dialog for a date range and delete nothing by
    // themselves, hence the different caption.
    btDokumentensammlung = knopf(QStringLiteral("btDokumentensammlung"), QStringLiteral(" Zeitraum..."));
    btDelFehlzeiten = knopf(QStringLiteral("btDelFehlzeiten"), QStringLiteral(" Zeitraum..."));
    btDelFacherzuordnungen = knopf(QStringLiteral("btDelFacherzuordnungen"));
    btDelNVMarkierungen = knopf(QStringLiteral("btDelNVMarkierungen"));
    btDelEB = knopf(QStringLiteral("btDelEB"));
    auto *sg = new QGridLayout;
    zeile(sg, lbSchuelerAktuell, nullptr, btDELSchuelerAktuell);
    zeile(sg, new QLabel(QStringLiteral("Abgänger (Klasse AB), Abgangsjahr bis"), this), cbAbgangdatum, btDELSchuelerAbgang);
    zeile(sg, new QLabel(QStringLiteral("Alle Schüler einer Klasse"), this), cbSchuelerKlasse, btDelSchuelerKlasse);
    zeile(sg, new QLabel(QStringLiteral("Einträge der Dokumentensammlung"), this), nullptr, btDokumentensammlung);
    zeile(sg, new QLabel(QStringLiteral("Fehlzeiten"), this), nullptr, btDelFehlzeiten);
    zeile(sg, new QLabel(QStringLiteral("Fächerzuordnungen aller Schüler"), this), nullptr, btDelFacherzuordnungen);
    zeile(sg, new QLabel(QStringLiteral("NV-Markierungen aller Schüler"), this), nullptr, btDelNVMarkierungen);
    zeile(sg, new QLabel(QStringLiteral("Erziehungsberechtigte aller Schüler"), this), nullptr, btDelEB);
    sg->setColumnStretch(0, 1);
    sl->addLayout(sg);
    sl->addStretch();
    pgc->addTab(tbsSchueler, QStringLiteral("Schüler"));

    // Everything.
    auto *tbsAlles = new QWidget;
    tbsAlles->setObjectName(QStringLiteral("tbsAlles"));
    auto *al = new QVBoxLayout(tbsAlles);
    auto *hinweis = new QLabel(QStringLiteral("Diese Funktion kann zu vollständigem Datenverlust führen. Geben Sie zur "
                                              "Bestätigung den Satz \"") +
                                   kSatz + QStringLiteral("\" ein."),
                               this);
    hinweis->setObjectName(QStringLiteral("lbAllesLoeschen"));
    hinweis->setWordWrap(true);
    al->addWidget(hinweis);
    auto *az = new QHBoxLayout;
    eAllesLoeschen = new QLineEdit(this);
    eAllesLoeschen->setObjectName(QStringLiteral("eAllesLoeschen"));
    btAllesLoeschen = knopf(QStringLiteral("btAllesLoeschen"), QStringLiteral(" Alles Löschen"));
    az->addWidget(eAllesLoeschen, 1);
    az->addWidget(btAllesLoeschen);
    al->addLayout(az);
    al->addStretch();
    pgc->addTab(tbsAlles, QStringLiteral("Alle Daten"));

    auto *unten = new QHBoxLayout;
    btDatensicherung = knopf(QStringLiteral("btDatensicherung"), QStringLiteral(" Datensicherung"));
    btClose = knopf(QStringLiteral("btClose"), QStringLiteral(" Schließen"));
    unten->addWidget(btDatensicherung);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    // These four need an input first: a class, a subject or the typed sentence. The button for the
    // leavers is not among them because its box starts with an entry selected.
    for (QPushButton *b : {btDelZeugnisKlasse, btDelNotensammlung, btDelSchuelerKlasse, btAllesLoeschen})
        b->setEnabled(false);
    // activated comes only from the user's choice, not from a fill by code. The button therefore
    // goes on here and off in fillKlassen, and a refreshed list cannot leave it enabled without a
    // selection.
    connect(cbKlassen, &QComboBox::activated, this, [this] { btDelZeugnisKlasse->setEnabled(cbKlassen->currentIndex() >= 0); });
    connect(cbSchuelerKlasse, &QComboBox::activated, this,
            [this] { btDelSchuelerKlasse->setEnabled(cbSchuelerKlasse->currentIndex() >= 0); });
    // Entry 0 stands for all subjects and has no code, so FFachKZ stays empty, and the deletion
    // and its question read empty as "alle Fächer". From entry 1 on the code comes from the item
    // data and the name from the visible text. Both are kept in members because the handler works
    // with them and not with the box.
    connect(cbNotenauswahl, &QComboBox::activated, this, [this](int i) {
        FFachKZ = i <= 0 ? QString() : cbNotenauswahl->itemData(i).toString();
        FFachName = i <= 0 ? QString() : cbNotenauswahl->itemText(i);
        btDelNotensammlung->setEnabled(i >= 0);
    });
    // Runs at every change of the text, so the button goes off again as soon as one character
    // differs. Clearing the field in btAllesLoeschenClick disables it through this same
    // connection.
    connect(eAllesLoeschen, &QLineEdit::textChanged, this,
            [this](const QString &t) { btAllesLoeschen->setEnabled(t == kSatz); });
    // Connects a button to a handler that returns bool. A click has no use for the result, so the
    // lambda drops it.
    auto an = [this](QPushButton *b, bool (TfrmDatenLoeschen::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
    };
    an(btDelZeugnisSchuelerAktuell, &TfrmDatenLoeschen::btDelZeugnisSchuelerAktuellClick);
    an(btDelZeugnisKlasse, &TfrmDatenLoeschen::btDelZeugnisKlasseClick);
    an(btDelNotensammlung, &TfrmDatenLoeschen::btDelNotensammlungClick);
    an(btDelZeugnisSchuelerAlle, &TfrmDatenLoeschen::btDelZeugnisSchuelerAlleClick);
    an(btDELNotensammlungAlle, &TfrmDatenLoeschen::btDELNotensammlungAlleClick);
    an(btDELSchuelerAktuell, &TfrmDatenLoeschen::btDELSchuelerAktuellClick);
    an(btDELSchuelerAbgang, &TfrmDatenLoeschen::btDELSchuelerAbgangClick);
    an(btDelSchuelerKlasse, &TfrmDatenLoeschen::btDelSchuelerKlasseClick);
    an(btDelFacherzuordnungen, &TfrmDatenLoeschen::btDelFacherzuordnungenClick);
    an(btDelNVMarkierungen, &TfrmDatenLoeschen::btDelNVMarkierungenClick);
    an(btDelEB, &TfrmDatenLoeschen::btDelEBClick);
    an(btAllesLoeschen, &TfrmDatenLoeschen::btAllesLoeschenClick);
    connect(btDokumentensammlung, &QPushButton::clicked, this, &TfrmDatenLoeschen::btDokumentensammlungClick);
    connect(btDelFehlzeiten, &QPushButton::clicked, this, &TfrmDatenLoeschen::btDelFehlzeitenClick);
    connect(btDatensicherung, &QPushButton::clicked, this, [this] { RunBackupDialog(this); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 420);
}

// Entry point for the modal dialog. Under write protection it ends before anything is filled or
// shown. Both paths return false, so the result says nothing about whether data was deleted. The
// second and third parameters are not used.
bool TfrmDatenLoeschen::Execute(const QString &ABereich, const QString &, int, const QString &aKlasse)
{
    if (SchreibschutzMelden(FDB))
        return false;
    Vorbereiten(ABereich, aKlasse);
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Brings the dialog into its starting state. FAuswahl is read here but not set, so the selected
// pupil and card have to be in place beforehand. The area picks the tab, and a text other than
// "Schueler" or "Alles" leads to the report cards.
void TfrmDatenLoeschen::Vorbereiten(const QString &ABereich, const QString &aKlasse)
{
    if (ABereich == QLatin1String("Schueler"))
        pgc->setCurrentIndex(1);
    else if (ABereich == QLatin1String("Alles"))
        pgc->setCurrentIndex(2);
    else
        pgc->setCurrentIndex(0);
    FKlasse = aKlasse;
    // Year and half-year must be set before fillKlassen and fillFaecher below, whose queries use
    // them. Without a school object they become an empty text and 0.
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    FHalbjahr = gSchule ? gSchule->Halbjahr : 0;
    // The grade collection is addressed by a number, the report cards by the year's text. The
    // first four characters are converted: a text beginning with 2023 gives 2023, and one that is
    // no number gives 0.
    FSJ = FSchuljahr.left(4).toInt();
    lbSchuljahr->setText(QStringLiteral("Schuljahr ") + FSchuljahr + QStringLiteral("  ") + QString::number(FHalbjahr) +
                         QStringLiteral(". Halbjahr"));
    fillSchuelerKlassen();
    fillAbgangsjahre();
    readSchueler();
    fillKlassen();
    readZeugnis();
    fillFaecher();
    // DokumenteZeitraumLoeschen holds functions that may not be set, and converting it to bool
    // tells whether they are. Without them the button stays off and its tooltip gives the reason.
    btDokumentensammlung->setEnabled(bool(DokumenteZeitraumLoeschen()));
    btDokumentensammlung->setToolTip(btDokumentensammlung->isEnabled()
                                         ? QString()
                                         : QStringLiteral("Die Dokumentensammlung ist nicht verfügbar."));
}

// Takes the current pupil from FAuswahl and confirms it against the database, setting FSID_S, the
// name and the button together. It is also called at the start of btDELSchuelerAktuellClick, so
// the question names the pupil as stored at that moment.
void TfrmDatenLoeschen::readSchueler()
{
    // value returns -1 for an index outside the list, which covers both an empty list and the
    // index -1 for no selection. Such an id skips the query and ends with the button disabled.
    FSID_S = FAuswahl.Schueler.value(FAuswahl.SchuelerIndex, -1);
    FSchuelerName_S = FSID_S > 0 ? nameVon(FDB, QStringLiteral("SELECT Vorname, Name FROM Schueler WHERE ID = :ID"), FSID_S)
                                 : QString();
    // A pupil deleted meanwhile (e.g. with the leavers) is no target any more.
    if (FSchuelerName_S.isEmpty())
        FSID_S = -1;
    lbSchuelerAktuell->setText(FSchuelerName_S);
    btDELSchuelerAktuell->setEnabled(FSID_S > 0);
}

// Sets the targets of two buttons from the one card in FAuswahl.ZID: FZID for that card and FSID
// for all cards of its pupil. The pupil's id and name come from the card's own row, not from the
// pupil table. Without a matching row both targets are -1 and both buttons are off.
void TfrmDatenLoeschen::readZeugnis()
{
    // Reset first, so that a missing card cannot leave the pupil of an earlier call behind as a
    // target.
    FSID = -1;
    FSchuelerName.clear();
    if (FAuswahl.ZID >= 0) {
        db::Rows q = FDB.query(QStringLiteral("SELECT SchuelerID, Vorname, Name FROM Zeugnisse WHERE ID = :ID"),
                                {{QStringLiteral("ID"), FAuswahl.ZID}});
        if (q.next()) {
            FSID = q.value(0).toInt();
            FSchuelerName = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        }
    }
    // A report card deleted meanwhile is no target any more.
    FZID = FSID > 0 ? FAuswahl.ZID : -1;
    lbZeugnisAktuell->setText(QStringLiteral("Zeugnis ") + FSchuelerName);
    lbZeugnisseAlle->setText(QStringLiteral("Alle Zeugnisse ") + FSchuelerName);
    btDelZeugnisSchuelerAktuell->setEnabled(FZID > 0);
    btDelZeugnisSchuelerAlle->setEnabled(FSID > 0);
}

// Offers the classes that have cards in the chosen half-year, preceded by LoeschAlle and "<M>".
// The list depends on the stored cards, so handlers that delete cards or pupils call this again,
// and a class without cards can drop out.
void TfrmDatenLoeschen::fillKlassen()
{
    fuellen(cbKlassen, QStringList{LoeschAlle, QStringLiteral("<M>")} + SetKlassenMitZeugnis(FDB, FSchuljahr, FHalbjahr), -1);
    btDelZeugnisKlasse->setEnabled(false);
}

// Unlike fillKlassen this reads the classes from the pupils themselves and offers no entry for all
// of them. Each fill clears the selection, so a further deletion needs a new choice.
void TfrmDatenLoeschen::fillSchuelerKlassen()
{
    QStringList klassen{QStringLiteral("<M>")};
    // COALESCE turns a missing class into an empty text. Pupils with NULL and pupils with an empty
    // class therefore share one blank entry instead of appearing as two.
    db::Rows q = FDB.query(QStringLiteral("SELECT DISTINCT COALESCE(Klasse, '') AS K FROM Schueler ORDER BY K"));
    while (q.next())
        klassen << q.value(0).toString();
    fuellen(cbSchuelerKlasse, klassen, -1);
    btDelSchuelerKlasse->setEnabled(false);
}

void TfrmDatenLoeschen::fillAbgangsjahre()
{
    QStringList jahre;
    AbgangsjahreListe(jahre);
    // LoeschAlle is preselected, so this deletion can start without a choice in the box. A refresh
    // after a deletion also returns to that entry and drops the year chosen before.
    fuellen(cbAbgangdatum, QStringList{LoeschAlle} + jahre, 0);
}

void TfrmDatenLoeschen::fillFaecher()
{
    // Subjects by their names; each entry carries its code for the deletion.
    cbNotenauswahl->clear();
    cbNotenauswahl->addItem(LoeschAlleFaecher);
    // The code is stored as item data because the handler for the choice needs it for the
    // deletion, while the user sees the name. The entry for all subjects above has no data.
    for (const TNotensammlungFach &f : NotensammlungFaecher(FDB, FSJ, FHalbjahr))
        cbNotenauswahl->addItem(f.name, f.kz);
    // Adding the first entry has selected it, so the selection is taken back here. The two members
    // are cleared along with it: an old code in FFachKZ would no longer match what the box shows.
    cbNotenauswahl->setCurrentIndex(-1);
    FFachKZ.clear();
    FFachName.clear();
    btDelNotensammlung->setEnabled(false);
}

// Puts the general text and the sentence with the count into one question. Only the answer 1, the
// confirming button, counts as yes. The text is rich text, so callers pass stored names through
// MsgText before they build it in.
bool TfrmDatenLoeschen::frage(const QString &titel, const QString &button, const QString &text, const QString &aenderung)
{
    return ShowQuestionDialog(this, titel, text + QStringLiteral("<br><br>") + aenderung, button,
                              QStringLiteral("Abbrechen")) == 1;
}

// Frame around every direct deletion of this dialog: runs the command and turns a db::Error into a
// message box. The result is true when data was deleted, even if reading the lists afterwards
// failed. Other exceptions pass through.
bool TfrmDatenLoeschen::sicher(const QString &fehlerTitel, const std::function<bool()> &befehl)
{
    // Reset for each command. Left over from an earlier deletion, it would make a failed one look
    // as if it had succeeded.
    FGeloescht = false;
    try {
        return befehl();
    } catch (const db::Error &e) {
        // The same exception type can come from two phases. Before ausfuehren has finished,
        // counting or deleting failed and the box says that nothing was deleted. After it, the
        // success box has already been shown, so the message speaks only of reading the data.
        if (FGeloescht) // done and said; what failed is reading the lists again
            ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()), QStringLiteral("W"));
        else
            ShowMessageDialog(this, fehlerTitel, QStringLiteral("Es wurde nichts gelöscht.<br><br>") + MsgText(e.message()),
                              QStringLiteral("W"), QStringLiteral("fehler"));
        return FGeloescht;
    }
}

// Runs a confirmed deletion with the wait cursor and shows the text it returns. An exception from
// run leaves this method before FGeloescht is set and is reported by sicher. False means that
// write protection stopped the run.
bool TfrmDatenLoeschen::ausfuehren(const std::function<QString()> &run, const QString &klang)
{
    // Asked a second time, although the handlers check before their question: the box may have
    // been open for a while, and other machines use the same data.
    if (SchreibschutzMelden(FDB))
        return false;
    QString ergebnis;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard also acts when run throws. Without it the wait cursor and the progress window
        // would remain while sicher shows its error box. The inner block ends before the success
        // box for the same reason.
        const auto fertig = qScopeGuard([] {
            QApplication::restoreOverrideCursor();
            if (gProg)
                gProg->HideWaitInfo();
        });
        ergebnis = run();
    }
    // Set before the box and before the caller refreshes its lists, because an error from here on
    // must no longer be reported as "nothing deleted".
    FGeloescht = true;
    ShowMessageDialog(this, QStringLiteral("Daten gelöscht"), ergebnis, QStringLiteral("I"), klang);
    return true;
}

// Deletes the one selected card. Counting is not needed, so the question states a fixed 1, and the
// closing box shows the number LoeschenZeugnis returns.
bool TfrmDatenLoeschen::btDelZeugnisSchuelerAktuellClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen des Zeugnisses"), [this] {
        // Reads the card again before asking, since it may have been deleted elsewhere after the
        // dialog was filled. In that case FZID is -1 and the handler ends without a question.
        readZeugnis();
        if (FZID < 0 || SchreibschutzMelden(FDB))
            return false;
        if (!frage(QStringLiteral("Aktuelles Zeugnis löschen"), QStringLiteral("Zeugnis löschen"),
                   QStringLiteral("Das aktuelle Zeugniss von ") + MsgText(FSchuelerName) +
                       QStringLiteral(" wird komplett aus der Datenbank gelöscht und stehen anschließend nicht mehr zur "
                                      "Verfügung.<br><br>") +
                       T1 + T2(FDB),
                   QStringLiteral("Gelöscht wird 1 Zeugnis.")))
            return false;
        const bool ok = ausfuehren([this] {
            return zahl(LoeschenZeugnis(FDB, FZID, FSchuelerName), "Zeugnis wurde gelöscht.", "Zeugnisse wurden gelöscht.");
        });
        if (ok) {
            // The card is gone, its pupil stays the target of "Alle Zeugnisse".
            FAuswahl.ZID = -1;
            FZID = -1;
            btDelZeugnisSchuelerAktuell->setEnabled(false);
        } else {
            readZeugnis();
        }
        // The deleted card may have been the last one of its class in this half-year, which
        // changes the choices for the class deletion.
        fillKlassen();
        return ok;
    });
}

bool TfrmDatenLoeschen::btDelZeugnisKlasseClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Zeugnisse"), [this] {
        // The text may be a class name, LoeschAlle or "<M>". All of them are passed on unchanged,
        // and ZeugnisseDerKlasse and LoeschenZeugnisseKlasse have to read them the same way.
        FKlasse = cbKlassen->currentText();
        if (cbKlassen->currentIndex() < 0 || SchreibschutzMelden(FDB))
            return false;
        // What the question counts is what is deleted: a card made meanwhile elsewhere is not.
        const QList<int> gefragt = ZeugnisseDerKlasse(FDB, FSchuljahr, FHalbjahr, FKlasse);
        const int n = int(gefragt.size());
        if (!frage(QStringLiteral("Alle Zeugnisse Klasse ") + FKlasse + QStringLiteral(" löschen?"),
                   QStringLiteral("Zeugnisse löschen"),
                   QStringLiteral("Alle Zeugnisse der ausgewählten Klasse werden komplett aus der Datenbank gelöscht und "
                                  "stehen anschließend nicht mehr zur Verfügung.<br><br>") +
                       T1 + T2(FDB),
                   GeloeschtWerden(n, "Zeugnis", "Zeugnisse") + QStringLiteral(" (Schuljahr ") +
                       MsgText(FSchuljahr) + QStringLiteral(", ") + QString::number(FHalbjahr) + QStringLiteral(". Halbjahr).")))
            return false;
        // gefragt is captured by reference, which works because ausfuehren calls the lambda before
        // it returns. The same holds for the other handlers that pass their list this way.
        const bool ok = ausfuehren([this, &gefragt] {
            return geloescht(LoeschenZeugnisseKlasse(FDB, FSchuljahr, FHalbjahr, FKlasse, gefragt,
                                                     fortschritt(QStringLiteral("Zeugnisse löschen"))),
                             "Zeugnis wurde gelöscht.", "Zeugnisse wurden gelöscht.");
        });
        fillKlassen();
        // The selected card may have belonged to this class. Reading it again removes it as a
        // target and updates both buttons on the tab.
        readZeugnis();
        return ok;
    });
}

bool TfrmDatenLoeschen::btDelNotensammlungClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Notensammlung"), [this] {
        if (cbNotenauswahl->currentIndex() < 0 || SchreibschutzMelden(FDB))
            return false;
        // The ids are collected with the same year, half-year and subject code that the deletion
        // below gets. With an empty FFachKZ this covers every subject of the half-year.
        const QList<int> gefragt = NotensammlungEintraege(FDB, FSJ, FHalbjahr, FFachKZ);
        const int n = int(gefragt.size());
        if (!frage(QStringLiteral("Notensammlung löschen"), QStringLiteral("Notensammlung löschen"),
                   QStringLiteral("Die ausgewählte Notensammlungen wird komplett aus der Datenbank gelöscht und stehen "
                                  "anschließend nicht mehr zur Verfügung.<br><br>") +
                       T2(FDB),
                   GeloeschtWerden(n, "Eintrag", "Einträge") + QStringLiteral(" (") +
                       (FFachKZ.isEmpty() ? QStringLiteral("alle Fächer") : QStringLiteral("Fach ") + MsgText(FFachName)) +
                       QStringLiteral(").")))
            return false;
        const bool ok = ausfuehren([this, &gefragt] {
            return geloescht(LoeschenNotensammlung(FDB, FSJ, FHalbjahr, FFachKZ, gefragt, fortschritt(kNotensammlung)),
                             "Eintrag der Notensammlung wurde gelöscht.", "Einträge der Notensammlung wurden gelöscht.");
        });
        // Comes after the run because it clears FFachKZ and FFachName, which the question and the
        // deletion still need. Subjects whose entries are gone drop out of the box.
        fillFaecher();
        return ok;
    });
}

bool TfrmDatenLoeschen::btDelZeugnisSchuelerAlleClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Zeugnisse"), [this] {
        readZeugnis();
        if (FSID < 0 || SchreibschutzMelden(FDB))
            return false;
        // Not limited to the current half-year: only the pupil's id goes into the query, and the
        // question says that the cards of all school years are affected.
        const QList<int> gefragt = ZeugnisseDesSchuelers(FDB, FSID);
        const int n = int(gefragt.size());
        if (!frage(QStringLiteral("Alle Zeugnisse eines Schülers löschen"), QStringLiteral("Zeugnisse löschen"),
                   QStringLiteral("Alle Zeugnisse von ") + MsgText(FSchuelerName) +
                       QStringLiteral(" werden komplett aus der Datenbank gelöscht und stehen anschließend nicht mehr zur "
                                      "Verfügung.<br><br>") +
                       T1 + T2(FDB),
                   GeloeschtWerden(n, "Zeugnis", "Zeugnisse") + QStringLiteral(" aller Schuljahre.")))
            return false;
        const bool ok = ausfuehren([this, &gefragt] {
            return geloescht(LoeschenZeugnisseSchueler(FDB, FSID, FSchuelerName, gefragt), "Zeugnis wurde gelöscht.",
                             "Zeugnisse wurden gelöscht.");
        });
        readZeugnis();
        fillKlassen();
        return ok;
    });
}

bool TfrmDatenLoeschen::btDELNotensammlungAlleClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Notensammlung"), [this] {
        if (SchreibschutzMelden(FDB))
            return false;
        const QList<int> gefragt = NotensammlungAlleEintraege(FDB);
        const int n = int(gefragt.size());
        if (!frage(QStringLiteral("Komplette Notensammlung löschen"), QStringLiteral("Komplette Notensammlung löschen"),
                   QStringLiteral("Die komplette Notensammlung mit sämtlichen Einträgen aller Halbjahre wird aus der "
                                  "Datenbank gelöscht und steht anschließend nicht mehr zur Verfügung.<br><br>") +
                       T2(FDB),
                   GeloeschtWerden(n, "Eintrag", "Einträge") + QLatin1Char('.')))
            return false;
        // Declared outside the lambda because the result is needed twice: inside for the closing
        // text and after the run to decide about the button.
        TSchuelerLoeschung l;
        const bool ok = ausfuehren([this, &gefragt, &l] {
            l = LoeschenNotensammlungAlle(FDB, gefragt, fortschritt(kNotensammlung));
            return geloescht(l, "Eintrag der Notensammlung wurde gelöscht.", "Einträge der Notensammlung wurden gelöscht.");
        });
        fillFaecher();
        // Entries that were changed or added on another machine stay in the database, and then the
        // button stays enabled so that the user can ask again with a fresh count.
        if (ok && l.Geaendert.isEmpty() && l.Hinzugekommen.isEmpty()) // nothing left to delete
            btDELNotensammlungAlle->setEnabled(false);
        return ok;
    });
}

// Deletes the current pupil together with the cards and other data. The question gives the number
// of cards, counted just before. A locked pupil is reported through Gesperrt and remains the
// current one.
bool TfrmDatenLoeschen::btDELSchuelerAktuellClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Schülerdaten"), [this] {
        readSchueler();
        if (FSID_S <= 0 || SchreibschutzMelden(FDB))
            return false;
        const int z = int(ZeugnisseDesSchuelers(FDB, FSID_S).size());
        if (!frage(FSchuelerName_S + QStringLiteral(" löschen?"), QStringLiteral("Schüler löschen"),
                   MsgText(FSchuelerName_S) +
                       QStringLiteral(" wird mit allen zugehörigen Zeugnissen und sonstigen Daten komplett aus der Datenbank "
                                      "gelöscht und steht anschließend nicht mehr zur Verfügung.<br><br>") +
                       T3 + T2(FDB),
                   QStringLiteral("Gelöscht werden 1 Schüler und ") + zahl(z, "Zeugnis", "Zeugnisse") + QLatin1Char('.')))
            return false;
        // The id is kept in a local variable because it serves both the deletion and the search in
        // the list afterwards, and readSchueler assigns FSID_S anew.
        const int sid = FSID_S;
        TSchuelerLoeschung l;
        const bool ok = ausfuehren([this, sid, &l] {
            // LoeschenSchueler returns a plain number and fills the list of locked pupils through
            // a pointer. Both are put into a TSchuelerLoeschung here so that geloescht can word
            // the result as for the group deletions.
            l.Geloescht = LoeschenSchueler(FDB, sid, FSchuelerName_S, &l.Gesperrt);
            return geloescht(l, "Schüler wurde gelöscht.", "Schüler wurden gelöscht.");
        });
        if (ok && l.Gesperrt.isEmpty()) {
            // The pupil that follows in the list becomes the current one.
            const int i = int(FAuswahl.Schueler.indexOf(sid));
            if (i >= 0)
                FAuswahl.Schueler.removeAt(i);
            // With three pupils, removing position 1 leaves two, and min(1, 1) selects the former
            // third. Removing position 2, the last one, gives min(2, 1) = 1 and so the pupil
            // before it. An empty list gives -1, which readSchueler treats as no selection.
            FAuswahl.SchuelerIndex = FAuswahl.Schueler.isEmpty() ? -1 : std::min(i, int(FAuswahl.Schueler.size()) - 1);
        }
        // From here on the selection is final, so everything that depends on pupils is read again:
        // the new current pupil, the card that may have gone with the old one, and the lists of
        // classes and leaving years.
        readSchueler();
        readZeugnis();
        fillSchuelerKlassen();
        fillAbgangsjahre();
        fillKlassen();
        return ok;
    });
}

bool TfrmDatenLoeschen::btDELSchuelerAbgangClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Schülerdaten"), [this] {
        if (SchreibschutzMelden(FDB))
            return false;
        // A box without a selection counts as LoeschAlle. The text is kept beside the year because
        // LoeschenAbgaenger gets both.
        const QString auswahl = cbAbgangdatum->currentIndex() < 0 ? LoeschAlle : cbAbgangdatum->currentText();
        bool zahlOk = false;
        // The choice "2021" becomes 2021 and means that year or earlier. LoeschAlle and any text
        // that is no number become -1, which stands for leavers without a limit on the year.
        int jahr = auswahl.toInt(&zahlOk);
        if (!zahlOk || auswahl == LoeschAlle)
            jahr = -1;
        QString text = QStringLiteral("<B>Klasse = AB</B>");
        if (jahr > 0)
            text += QStringLiteral("<BR><B>Abgangsjahr = ") + QString::number(jahr) +
                    QStringLiteral(" oder früher</B><BR><BR>Berücksichtigt wird das unter ") + kPfad +
                    QStringLiteral(" eingetragene Abgangsdatum");
        text += QStringLiteral("<BR><BR>Die Schüler werden mit allen zugehörigen Zeugnissen und sonstigen Daten komplett aus "
                               "der Datenbank gelöscht und stehen anschließend nicht mehr zur Verfügung.<br><br>") +
                T2(FDB);
        // What the question counts is what is deleted: a leaver made meanwhile elsewhere is not.
        const QList<int> gefragt = Abgaenger(FDB, jahr);
        QString aenderung = GeloeschtWerden(int(gefragt.size()), "Abgänger", "Abgänger") +
                            (gefragt.isEmpty() ? QString() : QStringLiteral(": ") + GefragteSchuelerNamen(FDB, gefragt)) + QLatin1Char('.');
        // With a limit on the year, leavers without a leaving date are deleted too, so the
        // question names them separately. Without a limit the date plays no part and the addition
        // is left out.
        const QStringList ohneDatum = AbgaengerOhneDatum(FDB);
        if (jahr > 0 && !ohneDatum.isEmpty())
            aenderung += QStringLiteral("<br>Ohne Abgangsdatum, daher mit gelöscht: ") + MsgText(ohneDatum.join(QStringLiteral(", ")));
        if (!frage(QStringLiteral("Alle Abgänger löschen"), QStringLiteral("Abgänger löschen"), text, aenderung))
            return false;
        const bool ok = ausfuehren([this, jahr, auswahl, &gefragt] {
            const TSchuelerLoeschung l = LoeschenAbgaenger(FDB, jahr, auswahl, gefragt, fortschritt());
            return geloescht(l, "Abgänger wurde gelöscht.", "Abgänger wurden gelöscht.");
        });
        // Refreshing the years also resets the box to LoeschAlle. The current pupil and card may
        // have been among the leavers, so both targets are checked again as well.
        fillAbgangsjahre();
        fillSchuelerKlassen();
        readSchueler();
        readZeugnis();
        fillKlassen();
        return ok;
    });
}

// Deletes the pupils of the chosen class, or of "<M>", with all their data. As for the other
// groups, the ids found before the question go to the deletion, so a pupil who joins the class
// while the box is open is not included.
bool TfrmDatenLoeschen::btDelSchuelerKlasseClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Schülerdaten"), [this] {
        if (cbSchuelerKlasse->currentIndex() < 0 || SchreibschutzMelden(FDB))
            return false;
        const QString klasse = cbSchuelerKlasse->currentText();
        const QList<int> gefragt = SchuelerDerKlasse(FDB, klasse);
        // Each pupil is named: the marks are shared by every machine, a class changes as
        // pupils move, and the user sees whom the question holds now.
        QString aenderung = GeloeschtWerden(int(gefragt.size()), "Schüler", "Schüler");
        // Names are looked up only when there are pupils. For an empty class the question still
        // appears, with the count alone.
        if (!gefragt.isEmpty())
            aenderung += QStringLiteral(": ") + GefragteSchuelerNamen(FDB, gefragt);
        if (!frage(QStringLiteral("Aller Schüler der Klasse ") + klasse + QStringLiteral(" löschen?"),
                   QStringLiteral("Schüler löschen"),
                   QStringLiteral("Alle Schüler der ausgewählten Klasse werden mit allen zugehörigen Zeugnissen und sonstigen "
                                  "Daten aus der Datenbank gelöscht und stehen anschließend nicht mehr zur Verfügung.<br><br>") +
                       T3 + T2(FDB),
                   aenderung + QLatin1Char('.')))
            return false;
        const bool ok = ausfuehren([this, klasse, &gefragt] {
            const TSchuelerLoeschung l = LoeschenSchuelerKlasse(FDB, klasse, gefragt, fortschritt());
            return geloescht(l, "Schüler wurde gelöscht.", "Schüler wurden gelöscht.");
        });
        fillSchuelerKlassen();
        fillAbgangsjahre();
        readSchueler();
        readZeugnis();
        fillKlassen();
        return ok;
    });
}

// Clears the subject assignments but leaves the pupils. The lists of this dialog show classes,
// years, cards and subjects of the grade collection, none of which is read again here, so the
// result of ausfuehren is returned directly.
bool TfrmDatenLoeschen::btDelFacherzuordnungenClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Fächerzuordnungen"), [this] {
        if (SchreibschutzMelden(FDB))
            return false;
        const QList<int> gefragt = SchuelerMitFaecherzuordnungen(FDB);
        if (!frage(QStringLiteral("Fächerzuordnungen löschen"), QStringLiteral("Fächerzuordnungen löschen"), N1,
                   QStringLiteral("Betroffen: ") + zahl(int(gefragt.size()), "Schüler", "Schüler") + QLatin1Char('.')))
            return false;
        return ausfuehren([this, &gefragt] {
            // The closing sentence starts here and ends with the wording passed to geloescht. The
            // plural is the dative "Schülern" because it follows "bei", unlike in the question
            // above.
            return QStringLiteral("Fächerzuordnungen gelöscht bei ") +
                   geloescht(LoeschenFaecherzuordnungen(FDB, gefragt, fortschritt(QStringLiteral("Fächerzuordnungen löschen"))),
                             "Schüler.", "Schülern.");
        });
    });
}

bool TfrmDatenLoeschen::btDelNVMarkierungenClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der NV-Markierungen"), [this] {
        if (SchreibschutzMelden(FDB))
            return false;
        const QList<int> gefragt = SchuelerMitNVMarkierung(FDB);
        if (!frage(QStringLiteral("NV-Markierungen löschen"), QStringLiteral("NV-Markierungen löschen"),
                   QStringLiteral("Bei allen Schülern werden die NV-Markierungen gelöscht.<br><br>(NV = Nicht versetzt)"),
                   QStringLiteral("Betroffen: ") + zahl(int(gefragt.size()), "Schüler", "Schüler") + QLatin1Char('.')))
            return false;
        // The ids found before the question limit the run, as for the other group deletions. Only
        // the mark is removed, so no list has to be refreshed.
        return ausfuehren([this, &gefragt] {
            return geloescht(LoeschenNVMarkierungen(FDB, gefragt, fortschritt(QStringLiteral("NV-Markierungen löschen"))),
                             "NV-Markierung wurde gelöscht.", "NV-Markierungen wurden gelöscht.");
        });
    });
}

bool TfrmDatenLoeschen::btDelEBClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Erziehungsberechtigten"), [this] {
        if (SchreibschutzMelden(FDB))
            return false;
        const QList<int> gefragt = SchuelerMitErziehungsberechtigten(FDB);
        if (!frage(QStringLiteral("Erziehungsberechtigte löschen"), QStringLiteral("Erziehungsberechtigte löschen"),
                   QStringLiteral("Bei allen Schülern werden die Daten der Erziehungsberechtigten vollständig gelöscht."),
                   QStringLiteral("Betroffen: ") + zahl(int(gefragt.size()), "Schüler", "Schüler") + QLatin1Char('.')))
            return false;
        return ausfuehren([this, &gefragt] {
            // Built like the result of the subject assignments: the beginning of the sentence is
            // fixed and geloescht adds the count, the dative noun and whatever was left.
            return QStringLiteral("Erziehungsberechtigte gelöscht bei ") +
                   geloescht(LoeschenErziehungsberechtigte(
                                 FDB, gefragt, fortschritt(QStringLiteral("Erziehungsberechtigte löschen"))),
                             "Schüler.", "Schülern.");
        });
    });
}

bool TfrmDatenLoeschen::btAllesLoeschenClick()
{
    return sicher(QStringLiteral("Fehler beim Löschen der Daten"), [this] {
        // Checked again although the button is enabled only for the exact sentence, so the handler
        // keeps the condition when it is called in another way than by a click.
        if (eAllesLoeschen->text() != kSatz)
            return false;
        // Emptied before the question, whatever its outcome. Every attempt, even after a cancelled
        // one, needs the sentence typed anew, and the change of text switches the button off.
        eAllesLoeschen->clear();
        if (SchreibschutzMelden(FDB))
            return false;
        const TAlleDatenAnzahl a = ZaehlenAlleDaten(FDB);
        // Words a set of counts for both boxes: first the numbers counted before the question,
        // later those that LoeschenAlleDaten returns. The two can differ, since no list of ids is
        // passed on here and the closing box reports what the run deleted.
        auto liste = [](const TAlleDatenAnzahl &x) {
            return zahl(x.Schueler, "Schüler", "Schüler") + QStringLiteral(", ") + zahl(x.Zeugnisse, "Zeugnis", "Zeugnisse") +
                   QStringLiteral(", ") + zahl(x.Notensammlung, "Eintrag der Notensammlung", "Einträge der Notensammlung") +
                   QStringLiteral(", ") + zahl(x.Dokumente, "Dokument", "Dokumente") + QStringLiteral(", ") +
                   zahl(x.Fehlzeiten, "Fehlzeiten-Eintrag", "Fehlzeiten-Einträge");
        };
        if (!frage(QStringLiteral("Alle Daten löschen"), QStringLiteral("Alle Daten löschen"),
                   QStringLiteral("<b>Möchten Sie wirklich alle Daten löschen?</b><br><br>Alle in der Datenbank gespeicherten "
                                  "Schüler, Zeugnisse, Notensammlung, Schülerakten, Notizen und Fehlzeiten werden komplett "
                                  "gelöscht.<br><br>Schuldaten und Textbausteinsammlung bleiben erhalten.<br><br>") +
                       T2(FDB),
                   QStringLiteral("Gelöscht werden: ") + liste(a) + QLatin1Char('.')))
            return false;
        const bool ok = ausfuehren(
            [this, &liste] { return QStringLiteral("Gelöscht: ") + liste(LoeschenAlleDaten(FDB)) + QLatin1Char('.'); },
            QString());
        FAuswahl = TAuswahl{};
        readSchueler();
        readZeugnis();
        fillSchuelerKlassen();
        fillAbgangsjahre();
        fillKlassen();
        fillFaecher();
        return ok;
    });
}

// Goes around sicher and ausfuehren because the opened dialog does the work. The functions for
// documents are checked first, as they may not be set.
void TfrmDatenLoeschen::btDokumentensammlungClick()
{
    if (!DokumenteZeitraumLoeschen())
        return;
    TfrmDokumenteLoeschen w(FDB, this);
    w.Execute(-1, QString());
}

void TfrmDatenLoeschen::btDelFehlzeitenClick()
{
    // Needs no check like the one for documents, since the absences are deleted by a function that
    // is called directly. The dialog lives on the stack and ends with this call.
    TfrmFehlzeitenLoeschen w(FDB, this);
    w.Execute(-1, QString());
}

// ------------------------------------------------------------ date ranges

TfrmZeitraumLoeschen::TfrmZeitraumLoeschen(db::Connection &c, Art art, QWidget *parent)
    : QDialog(parent), FDB(c), FArt(art)
{
    // One class serves documents and absences. The kind decides about object name, titles and
    // texts here and about the functions called in btLoeschenClick.
    const bool dok = art == Dokumente;
    setObjectName(dok ? QStringLiteral("frmDokumenteLoeschen") : QStringLiteral("frmFehlzeitenLoeschen"));
    // The file name of gProg is used only for documents and only when gProg exists. In the other
    // cases the title is the program name.
    setWindowTitle(dok && gProg ? gProg->FAFileName : ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    if (dok)
        haupt->addWidget(ZLTitleLabel(QStringLiteral("Einträge Dokumentensammlung löschen"), QStringLiteral("lbTitel"), 1.2, this));
    auto *text = new QLabel(dok ? QStringLiteral("Alle Einträge der Dokumentensammlung aus dem angegebenen Zeitraum werden "
                                                 "gelöscht.")
                                : QStringLiteral("Alle Fehlzeiten-Einträge aus dem angegebenen Zeitraum werden gelöscht."),
                            this);
    text->setWordWrap(true);
    haupt->addWidget(text);
    auto *zeile = new QHBoxLayout;
    // Both fields start with today, so the range covers a single day until the user changes it.
    auto datum = [this](const QString &name) {
        return ui::newDateEdit(name, this, QDate::currentDate());
    };
    eDatumVon = datum(QStringLiteral("eDatumVon"));
    eDatumBis = datum(QStringLiteral("eDatumBis"));
    zeile->addWidget(new QLabel(QStringLiteral("Zeitraum"), this));
    zeile->addWidget(eDatumVon);
    zeile->addWidget(new QLabel(QStringLiteral("bis"), this));
    zeile->addWidget(eDatumBis);
    zeile->addStretch();
    haupt->addLayout(zeile);
    btLoeschen = ZLButton(QStringLiteral(" Löschen"), QStringLiteral("btLoeschen"), this);
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    ZLButtonRow(haupt, {btLoeschen, btClose});
    connect(btLoeschen, &QPushButton::clicked, this, [this] { btLoeschenClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // Absences can always be started from here, documents only while their functions are set.
    // btLoeschenClick repeats the check.
    btLoeschen->setEnabled(!dok || bool(DokumenteZeitraumLoeschen()));
}

// Shows the dialog unless write protection stops it. As in the main dialog both paths return
// false. The two parameters are ignored, so the range alone decides what is deleted.
bool TfrmZeitraumLoeschen::Execute(int, const QString &)
{
    if (SchreibschutzMelden(FDB))
        return false;
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Returns the number of deleted entries, which may be 0, or -1 when no deletion was completed:
// documents not available, write protection, a reversed range, a database error or a cancelled
// question.
int TfrmZeitraumLoeschen::btLoeschenClick()
{
    const bool dok = FArt == Dokumente;
    if ((dok && !DokumenteZeitraumLoeschen()) || SchreibschutzMelden(FDB))
        return -1;
    const QDate von = eDatumVon->date(), bis = eDatumBis->date();
    // Equal dates are valid and mean one day. Only an end before the beginning is refused, before
    // the database is asked.
    if (bis < von) {
        ShowMessageDialog(this, QStringLiteral("Zeitraum ungültig"),
                          QStringLiteral("Das Ende des Zeitraums liegt vor seinem Anfang."), QStringLiteral("W"));
        return -1;
    }
    const QString bereich = dok ? QStringLiteral("in die Dokumentensammlung") : QStringLiteral("in die Fehlzeitenverwaltung");
    QString text = QStringLiteral("Alle Einträge ") + bereich +
                   QStringLiteral(" aus dem angegebenen Zeitraum werden komplett aus der Datenbank gelöscht.<br><br>"
                                  "<b>Achtung:<br><br>Dieser Vorgang kann nicht rückgängig gemacht werden. Erstellen Sie "
                                  "zur Sicherheit vorher eine aktuelle Datensicherung.<br><br>") +
                   SicherungsWeg(FDB) + QStringLiteral("</b>");
    // Used in the question, in the log entry and in the message for an empty range. The first day
    // of March 2024 appears as 01.03.2024.
    const QString zeitraumText = von.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" bis ") +
                                 bis.toString(QStringLiteral("dd.MM.yyyy"));
    // What the question counts is what is deleted: an entry made meanwhile elsewhere is not.
    QList<int> gefragt;
    // Reading the ids has its own error handling because nothing has been asked or deleted at this
    // point. The question is completed inside the block, since its count needs the list.
    try {
        gefragt = dok ? DokumenteZeitraumLoeschen().Lesen(von, bis) : FehlzeitenImZeitraum(FDB, von, bis);
        text += QStringLiteral("<br><br>Gelöscht werden ") + zahl(int(gefragt.size()), "Eintrag", "Einträge") +
                QStringLiteral(" (") + zeitraumText + QStringLiteral(").");
    } catch (const db::Error &e) {
        ShowMessageDialog(this, dok ? QStringLiteral("Fehler beim Löschen der Dokumente")
                                    : QStringLiteral("Fehler beim Löschen der Fehlzeiten"),
                          MsgText(e.message()), QStringLiteral("W"));
        return -1;
    }
    // Appears even when the count is 0. The deletion then runs with an empty list, and the last
    // box below reports that the range has no entries.
    if (ShowQuestionDialog(this, dok ? QStringLiteral("Alle Dokumente löschen") : QStringLiteral("Alle Fehlzeiten löschen"),
                           text, dok ? QStringLiteral("Alles löschen") : QStringLiteral("Löschen"),
                           QStringLiteral("Abbrechen")) != 1)
        return -1;
    int n = 0;
    QString rest;
    try {
        // Both branches get the range and the ids that were counted, and both return the same
        // result type. From here on the two kinds share the handling of the count and of the
        // entries left behind.
        const TSchuelerLoeschung l = dok ? DokumenteZeitraumLoeschen().Loeschen(von, bis, gefragt)
                                         : LoeschenFehlzeitenZeitraum(FDB, von, bis, gefragt);
        n = l.Geloescht;
        rest = geblieben(l);
        if (dok && n > 0)
            LoeschProtokoll(FDB, QStringLiteral("Löschen - Dokumente ") + zeitraumText);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, dok ? QStringLiteral("Fehler beim Löschen der Dokumente")
                                    : QStringLiteral("Fehler beim Löschen der Fehlzeiten"),
                          QStringLiteral("Es wurde nichts gelöscht.<br><br>") + MsgText(e.message()), QStringLiteral("W"));
        return -1;
    }
    // Entries left behind count as a result too: with 0 deleted but some locked or changed, the
    // first box appears and lists them. The statement that the range is empty is made only when
    // both the count and the rest are empty.
    if (n > 0 || !rest.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Daten gelöscht"),
                          QString::number(n) + (dok ? QStringLiteral(" Dokumente wurden gelöscht")
                                                    : QStringLiteral(" Fehlzeiten wurden gelöscht.")) +
                              rest,
                          QStringLiteral("I"), dok ? QStringLiteral("signal") : QString());
    else
        ShowMessageDialog(this, QStringLiteral("Nichts gelöscht"),
                          QStringLiteral("Im Zeitraum ") + zeitraumText + QStringLiteral(" gibt es keine Einträge."),
                          QStringLiteral("I"));
    return n;
}
