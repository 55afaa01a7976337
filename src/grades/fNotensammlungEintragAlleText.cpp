/*
 * Appends, prepends or substitutes one text in the grade-collection entries of the ticked pupils
 * for one subject and half-year. Vorbereiten fixes year, half-year, subject, class and sort order
 * and then fills the pupil list, so it has to run before btExecuteClick, which reads all of these.
 * The run cleans the typed text once, then for each pupil loads the record, fills the text
 * variables, joins the result with the stored text and writes it back. FLaeuft and FMStop link the
 * run with the Close button and Escape: while FLaeuft is set, both only request a stop and leave
 * the window open.
 */
#include "grades/fNotensammlungEintragAlleText.h"

#include "grades/ZLAnkreuzliste.h"
#include "grades/ZLKartenBilanz.h"
#include "grades/ZLNotensammlung.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/fSchuelerAuswahlErweitert.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// A nullptr inside the list is not an end mark; variablenMenue turns it into a separator and goes
// on with the entries behind it.
const char *const kSchueler[] = {
    "<Schülername>", "<Schülervorname>", "<Schülernames>", "<Schülervornames>", "<SchülerGeburtsjahr>",
    "<SchülerGeburtsdatum>", "<SchülerGeburtsort>", "<SchülerSchulform>", "<SchülerStufe>", "<SchülerNeueStufe>",
    "<SchülerKlasse>", "<SchülerEinschuljahr>", "<SchülerZugangdatum>", "<SchülerAbgangdatum>", "<SchülerAbgangjahr>",
    "<SchülerZugangjahr>", "<SchülerAbschluss>", "<SchülerAusbildungsberuf>", nullptr,
    "<Er/Sie>", "<Sein/Ihr>", "<Text-Junge/Text-Mädchen>"};
const char *const kSchule[] = {
    "<Schuljahr>", "<Halbjahr>", "<DatumZeugniskonferenz>", "<DatumZeugnisausgabe>", "<Unterrichtsbeginn>",
    "<Elternsprechtag>", nullptr, "<Schulname1>", "<Schulname2>", "<Schulname3>", "<SchuleStrasse>", "<SchulePLZ>",
    "<SchuleOrt>", "<SchuleTelefon>", "<SchuleEMail>", "<SchuleInternet>"};
const char *const kDatum[] = {"<Datum>", "<Jahr>", "<Monat>", "<Tag>"};
} // namespace

TfrmNotensammlungEintragAlleText::TfrmNotensammlungEintragAlleText(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmNotensammlungEintragAlleText"));
    auto *haupt = new QVBoxLayout(this);
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont f = lbTitel->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    lbTitel->setFont(f);
    haupt->addWidget(lbTitel);
    auto *mitte = new QHBoxLayout;
    auto *links = new QVBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("Diesen Text bei allen ausgewählten Schülern eintragen:"), this));
    eText = new QPlainTextEdit(this);
    eText->setObjectName(QStringLiteral("eText"));
    // The filter lets the dialog see F11 and F12 before the editor handles them while the cursor
    // is in the text.
    eText->installEventFilter(this);
    links->addWidget(eText, 1);
    auto *textKnoepfe = new QHBoxLayout;
    btTextbau = ZLButton(QStringLiteral("Textbausteine (F11)"), QStringLiteral("btTextbau"), this);
    btTextvariablen = ZLButton(QStringLiteral("Textvariable einfügen"), QStringLiteral("btTextvariablen"), this);
    textKnoepfe->addWidget(btTextbau);
    textKnoepfe->addWidget(btTextvariablen);
    textKnoepfe->addStretch();
    links->addLayout(textKnoepfe);
    auto *modus = new QGroupBox(this);
    auto *modusLayout = new QVBoxLayout(modus);
    // The three radio buttons share the parent modus, so Qt keeps them exclusive. Checking one
    // clears the others, which SetModus and the mode choice in btExecuteClick depend on.
    rbTextNach = new QRadioButton(QStringLiteral(" Nach dem vorhandenen Eintrag anfügen "), modus);
    rbTextNach->setObjectName(QStringLiteral("rbTextNach"));
    rbTextVor = new QRadioButton(QStringLiteral(" Vor dem vorhandenem Eintrag einfügen"), modus);
    rbTextVor->setObjectName(QStringLiteral("rbTextVor"));
    rbTextErsetzen = new QRadioButton(QStringLiteral(" Vorhandenen Eintrag ersetzen"), modus);
    rbTextErsetzen->setObjectName(QStringLiteral("rbTextErsetzen"));
    rbTextNach->setChecked(true);
    for (QRadioButton *rb : {rbTextNach, rbTextVor, rbTextErsetzen})
        modusLayout->addWidget(rb);
    links->addWidget(modus);
    mitte->addLayout(links, 3);
    auto *rechts = new QVBoxLayout;
    rechts->addWidget(new QLabel(QStringLiteral("Schüler auswählen"), this));
    // The callback reads btExecute when it runs, and that button is created further down, so
    // nothing up to that point may trigger a count. Testing FLaeuft keeps a count during a run
    // from enabling the button again.
    FAuswahl = AnkreuzBlock(this, *rechts, QStringLiteral("clAuswahl"), QStringLiteral("alle"), QStringLiteral("kein"),
                            QStringLiteral("Auswahl: %1 Schüler"),
                            [this](int n) { btExecute->setEnabled(n > 0 && !FLaeuft); });
    clAuswahl = FAuswahl.liste;
    mitte->addLayout(rechts, 2);
    haupt->addLayout(mitte, 1);
    pgBar = ZLHiddenProgress(haupt, QStringLiteral("pgBar"), this);
    btExecute = ZLButton(QStringLiteral(" Ausführen"), QStringLiteral("btExecute"), this);
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    ZLButtonRow(haupt, {btExecute, btClose});

    // gTextbausteine is tested at each click, not once here, so without text modules the button
    // simply does nothing.
    connect(btTextbau, &QPushButton::clicked, this, [this] {
        if (gTextbausteine)
            einfuegen(gTextbausteine->GetTBTextFromTable(false));
    });
    QMenu *menue = variablenMenue();
    // The menu is built once and reused. It opens directly below the button, 120 pixels to the
    // left of its left edge.
    connect(btTextvariablen, &QPushButton::clicked, this,
            [this, menue] { menue->popup(btTextvariablen->mapToGlobal(QPoint(-120, btTextvariablen->height()))); });
    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    // During a run this only sets the stop flag, and a second click is needed to close. A flag
    // left over from a click outside a run does no harm, since btExecuteClick resets it at the
    // start.
    connect(btClose, &QPushButton::clicked, this, [this] {
        FMStop = true;
        if (!FLaeuft)
            accept();
    });
    resize(900, 600);
}

QMenu *TfrmNotensammlungEintragAlleText::variablenMenue()
{
    auto *menue = new QMenu(this);
    menue->setObjectName(QStringLiteral("pmnuTextvariablen"));
    // The list is taken as a reference to the array, so the loop knows its real length and does
    // not need an end mark. That is what leaves nullptr free to mean a separator.
    auto teil = [this, menue](const QString &titel, const auto &eintraege) {
        QMenu *sub = menue->addMenu(titel);
        for (const char *e : eintraege) {
            if (!e) {
                sub->addSeparator();
                continue;
            }
            const QString text = QString::fromUtf8(e);
            // The action captures its own copy of the text because it fires long after the loop
            // has ended. It inserts the placeholder itself; the value is filled in per pupil
            // during the run.
            sub->addAction(text, this, [this, text] { einfuegen(text); });
        }
    };
    teil(QStringLiteral("Schüler"), kSchueler);
    teil(QStringLiteral("Schule"), kSchule);
    teil(QStringLiteral("Datum"), kDatum);
    return menue;
}

// Inserts at the cursor and replaces a selection, as insertPlainText does. An empty text returns
// early, so a selection is not deleted when a text module call yields nothing.
void TfrmNotensammlungEintragAlleText::einfuegen(const QString &text)
{
    if (text.isEmpty())
        return;
    eText->insertPlainText(text);
    eText->document()->setModified(true);
    eText->setFocus();
}

bool TfrmNotensammlungEintragAlleText::Execute(const QString &aFachKZ, const QString &aKlasse, int ASort)
{
    // Checked before Vorbereiten, so a refused call runs no query and leaves the previous state of
    // the window as it was.
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    Vorbereiten(aFachKZ, aKlasse, ASort);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// The fields must be set before fillSchueler, which reads FKlasse and FSort. The typed text and
// the chosen mode are not reset, so they survive a second opening of the same window.
void TfrmNotensammlungEintragAlleText::Vorbereiten(const QString &aFachKZ, const QString &aKlasse, int ASort)
{
    const QString schuljahr = gSchule ? gSchule->Schuljahr : QString();
    FSJ = SchuljahrZahl(schuljahr);
    FHJ = gSchule ? gSchule->Halbjahr : 1;
    FFachKZ = aFachKZ;
    FKlasse = aKlasse;
    // FSort is later used as an index into an array of four orders, so other values are clamped: 7
    // becomes 3 and -1 becomes 0.
    FSort = qBound(0, ASort, 3);
    setWindowTitle(QStringLiteral(" [Notensammlung] - Zeugnis ") + QString::number(FHJ) + QStringLiteral(". Halbjahr ") +
                   schuljahr);
    lbTitel->setText(FFachKZ);
    fillSchueler();
    eText->setFocus();
}

void TfrmNotensammlungEintragAlleText::fillSchueler()
{
    QStringList sql{QStringLiteral("SELECT s.ID, s.Name, s.Vorname, s.Klasse FROM Schueler s")};
    db::Params p;
    SchuelerAuswahlBedingungen(FKlasse, nullptr, sql, p);
    static const char *const ordnung[] = {"ORDER BY s.Name, s.Vorname", "ORDER BY s.Geschlecht, s.Name, s.Vorname",
                                          "ORDER BY s.ID", "ORDER BY s.SNR"};
    // mid(9) cuts off the nine characters of "ORDER BY ", because germanOrderBy is given the bare
    // column list. For FSort 0 it receives "s.Name, s.Vorname", and the keyword is put in front of
    // the result again.
    sql << QStringLiteral("ORDER BY ") + FDB.dialect().germanOrderBy(QLatin1String(ordnung[FSort]).mid(9));
    // Blocks the list's signals while rows are cleared and added, so the count is brought up to
    // date by the one explicit zaehlen call at the end.
    const QSignalBlocker block(clAuswahl);
    clAuswahl->clear();
    db::Rows q = FDB.query(sql.join(QLatin1Char('\n')), p);
    while (q.next()) {
        AnkreuzEintrag(*clAuswahl,
                       q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString() + QStringLiteral("   ") +
                           q.value(3).toString(),
                       q.value(0).toInt(), false);
    }
    FAuswahl.zaehlen();
}

int TfrmNotensammlungEintragAlleText::AnzahlAusgewaehlt() const
{
    return FAuswahl.zahl();
}

void TfrmNotensammlungEintragAlleText::AlleAnkreuzen(bool an)
{
    AnkreuzAlle(*clAuswahl, an);
}

void TfrmNotensammlungEintragAlleText::SetModus(Modus m)
{
    (m == Modus::Nach ? rbTextNach : m == Modus::Vor ? rbTextVor : rbTextErsetzen)->setChecked(true);
}

// Works on a copy, since remove changes the string in place. Carriage return, line feed, "Gut",
// line feed becomes "Gut", while line feeds inside the text stay.
QString TfrmNotensammlungEintragAlleText::TextBereinigen(const QString &text)
{
    return QString(text).remove(QLatin1Char('\r')).trimmed();
}

// With "A" stored and "B" new, Nach gives "A B", Vor gives "B A" and Ersetzen gives "B". Ersetzen
// ignores the stored text completely.
QString TfrmNotensammlungEintragAlleText::TextVerbinden(const QString &alt, const QString &neu, Modus m)
{
    // The blank is put in also when there is no text yet, so that every pupil's
    // entry reads alike whether it was appended to or started.
    if (m == Modus::Ersetzen)
        return neu;
    return m == Modus::Nach ? alt + QLatin1Char(' ') + neu : neu + QLatin1Char(' ') + alt;
}

void TfrmNotensammlungEintragAlleText::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape stops a run; it never closes the window in the middle of one.
        FMStop = FMStop || FLaeuft;
        if (FLaeuft)
            return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmNotensammlungEintragAlleText::eventFilter(QObject *watched, QEvent *event)
{
    // Without text modules both keys take the normal path. Returning true for a handled key keeps
    // it from reaching the editor as well.
    if (watched == eText && event->type() == QEvent::KeyPress && gTextbausteine) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F11) {
            einfuegen(gTextbausteine->GetTBTextFromTable(false));
            return true;
        }
        if (k->key() == Qt::Key_F12) {
            einfuegen(gTextbausteine->GetTBString(false));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfrmNotensammlungEintragAlleText::Ergebnis TfrmNotensammlungEintragAlleText::btExecuteClick()
{
    Ergebnis erg;
    const Modus modus = rbTextErsetzen->isChecked() ? Modus::Ersetzen : rbTextVor->isChecked() ? Modus::Vor : Modus::Nach;
    const QString vorlage = TextBereinigen(eText->toPlainText());
    // Any answer other than 1 leaves with an all-zero result before anything is written. The arg
    // call belongs to the last literal only, so a percent sign in the subject name cannot be taken
    // for the placeholder.
    if (modus == Modus::Ersetzen &&
        ShowQuestionDialog(this, QStringLiteral("Vorhandene Einträge ersetzen?"),
                           QStringLiteral("Die vorhandenen Texte im Fach <b>") + MsgText(FFachKZ) +
                               QStringLiteral("</b> werden bei %1 Schülern durch den neuen Text ersetzt. Dies lässt sich "
                                              "nicht rückgängig machen.")
                                   .arg(AnzahlAusgewaehlt()),
                           QStringLiteral("Texte ersetzen"), QStringLiteral("Abbrechen")) != 1)
        return erg;
    // The ticked pupils are collected before the run starts, so the run works through a fixed
    // list. Rows with a negative ID are left out, and the card ID is 0 because entries belong to
    // pupils, not to report cards.
    QList<TKarte> schueler;
    for (int i = 0; i < clAuswahl->count(); ++i)
        if (Angekreuzt(*clAuswahl, i) && AnkreuzID(*clAuswahl, i) >= 0)
            schueler << TKarte{0, AnkreuzID(*clAuswahl, i), clAuswahl->item(i)->text()};
    // Both flags must be set before KartenLauf. A stop left from an earlier run or click would
    // otherwise still be set when this one begins; KartenLauf gets the address of FMStop and so
    // can see a change made while it works.
    FLaeuft = true;
    FMStop = false;
    TNotensammlungRepository repo(FDB);
    const TKartenBilanz bilanz = KartenBilanz(KartenLauf(
        schueler, *pgBar, {eText, clAuswahl, btExecute},
        [&](const TKarte &k) {
            TKartenErgebnis e;
            // A database error is caught per pupil and kept as that pupil's message, so it does
            // not break off the run for the others.
            try {
                // TrimTBString gets no pupil as an argument, so the pupil has to be loaded before
                // it is called. Each pass starts from the unchanged vorlage, never from the text
                // filled for the previous pupil.
                LoadSchueler(k.SID, FDB);
                const auto alt = repo.find(k.SID, FSJ, FHJ, FFachKZ);
                const QString neu = gTextbausteine ? gTextbausteine->TrimTBString(vorlage) : vorlage;
                // Every ticked pupil gets a row, also one without text when replacing with nothing.
                TNotensammlungWerte w;
                // A pupil without an entry counts as having an empty stored text. The result is
                // written under the same pupil, year, half-year and subject that find was asked
                // for.
                w.Text = TextVerbinden(alt ? alt->Text : QString(), neu, modus);
                w.Art = 0;
                w.Datum = QDateTime::currentDateTime();
                repo.write(k.SID, FSJ, FHJ, FFachKZ, w);
                e.status = TKartenStatus::Geschrieben;
            } catch (const db::Error &err) {
                e.Meldung = err.message();
            }
            return e;
        },
        &FMStop));
    erg.Geschrieben = bilanz.geschrieben;
    erg.Fehler = int(bilanz.unveraendert.fehler.size());
    erg.Abgebrochen = FMStop;
    // Must be cleared before zaehlen, whose callback enables btExecute only when no run is active.
    FLaeuft = false;
    FAuswahl.zaehlen();
    // A run that was stopped but had no errors ends with the signal alone; the caller learns of
    // the stop through Abgebrochen.
    if (erg.Fehler > 0)
        ShowMessageDialog(this, QStringLiteral("Nicht alle Einträge wurden gespeichert"),
                          QStringLiteral("Gespeichert: %1<br>Nicht gespeichert: %2").arg(erg.Geschrieben).arg(erg.Fehler),
                          QStringLiteral("W"), QStringLiteral("signal"));
    else
        ui::Presenter::instance().signal(QStringLiteral("signal"));
    return erg;
}
