/*
 * Copies grade-collection entries of the current year and half-year into the documents of the
 * ticked report cards. Vorbereiten loads the classes, the subjects that have entries and the cards
 * of the chosen class; changing the class reloads only the cards. btExecuteClick asks for
 * confirmation and sends each ticked card through NotensammlungInZeugnis, which puts the pupil's
 * rows into the form and then refreshes the averages. FKlasse and FFachKZ hold the two choices,
 * with an empty FFachKZ standing for all subjects. Grades that were turned down collect in
 * FAbgelehnt over the run and are reported at its end.
 */
#include "grades/fNotensammlungInZeugnisse.h"

#include "grades/ZLAnkreuzliste.h"
#include "grades/ZLKartenBilanz.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "records/Formulardaten.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/ZLZeugnisStapel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Recognised by its position at index 0 of the list, not by its text, so it has to stay the first
// entry.
const QString kAlleFaecher = QStringLiteral("<Alle vorhandenen Fächer>");

// Lookup handed to NotensammlungInDokument. It returns nullopt when no text modules are loaded or
// the code is unknown, which keeps an unknown code distinct from a module whose text is empty.
std::optional<QString> textbaustein(const QString &code)
{
    if (!gTextbausteine || !gTextbausteine->TBExists(code))
        return std::nullopt;
    return gTextbausteine->GetTBFromCode(code);
}
} // namespace

TfrmNotensammlungInZeugnisse::TfrmNotensammlungInZeugnisse(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmNotensammlungInZeugnisse"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral(" Notensammlung in Zeugnisse"), QStringLiteral("lbTitel"), 1.3, this));
    lbHalbjahr = new QLabel(this);
    lbHalbjahr->setObjectName(QStringLiteral("lbHalbjahr"));
    haupt->addWidget(lbHalbjahr);

    auto *mitte = new QHBoxLayout;
    auto *links = new QVBoxLayout;
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    links->addWidget(cbKlassen);
    // The callback reads btExecute, which is created further down, so no count may be triggered
    // before that. With no card ticked the button is hidden as well as disabled.
    FAuswahl = AnkreuzBlock(this, *links, QStringLiteral("clZeugnisAuswahl"), QStringLiteral("Alle"),
                            QStringLiteral("Kein"), QStringLiteral("Auswahl:   %1 Zeugnisse"), [this](int n) {
                                btExecute->setEnabled(n > 0);
                                btExecute->setVisible(n > 0);
                            });
    clZeugnisAuswahl = FAuswahl.liste;
    mitte->addLayout(links, 1);
    auto *rechts = new QVBoxLayout;
    rechts->addWidget(new QLabel(QStringLiteral("Fächer mit Eintragungen in der Notensammlung"), this));
    cbNotenauswahl = new QComboBox(this);
    cbNotenauswahl->setObjectName(QStringLiteral("cbNotenauswahl"));
    rechts->addWidget(cbNotenauswahl);
    rechts->addStretch();
    btExecute = ZLButton(QStringLiteral(" In Zeugnisse übernehmen"), QStringLiteral("btExecute"), this);
    rechts->addWidget(btExecute);
    btVorschauZeugnis = ZLButton(QStringLiteral("Zeugnis"), QStringLiteral("btVorschauZeugnis"), this);
    rechts->addWidget(btVorschauZeugnis);
    mitte->addLayout(rechts, 1);
    haupt->addLayout(mitte, 1);
    pgBar = ZLHiddenProgress(haupt, QStringLiteral("pgBar"), this);
    auto *unten = new QHBoxLayout;
    btHelp = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHelp"), this);
    btClose = ZLButton(QStringLiteral("Schliessen"), QStringLiteral("btClose"), this);
    unten->addWidget(btHelp);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Code
    // that changes the selection must therefore set FKlasse and reload the cards itself, as
    // Vorbereiten and fillKlassenListe do together.
    connect(cbKlassen, &QComboBox::activated, this, [this] {
        FKlasse = cbKlassen->currentText();
        FillZeugnisAuswahl();
    });
    // Index 0 is the entry for all subjects and -1 means no selection; both give an empty FFachKZ.
    connect(cbNotenauswahl, &QComboBox::activated, this, [this] {
        FFachKZ = cbNotenauswahl->currentIndex() <= 0 ? QString() : cbNotenauswahl->currentText();
    });
    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    // Shared by the button and the double click. It shows the current row, not the ticked ones,
    // and falls back to the first row when none is current; the early return guarantees that a
    // first row exists.
    auto vorschau = [this] {
        if (clZeugnisAuswahl->count() == 0)
            return;
        QListWidgetItem *it = clZeugnisAuswahl->currentItem() ? clZeugnisAuswahl->currentItem() : clZeugnisAuswahl->item(0);
        PreviewZeugnisID(FDB, it->data(Qt::UserRole).toInt(), QString(), QString());
    };
    connect(btVorschauZeugnis, &QPushButton::clicked, this, vorschau);
    connect(clZeugnisAuswahl, &QListWidget::itemDoubleClicked, this, vorschau);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Nachträgliche Änderungen an Zeugnisformularen"),
            QStringLiteral(
                "Bei ZLS Klarventa werden die Zeugnisse am Bildschirm direkt in die Formulare hineingeschrieben. Sie "
                "können dadurch bereits beim Schreiben jederzeit das vollständige Druckergebnis sehen.<br><br>Damit dies "
                "möglich ist, werden die Zeugnisformulare jeweils beim Anlegen von neuen Zeugnissen über "
                "\"Zeugnisse>Neue Zeugnisse anlegen\" festgelegt und bleiben danach genau in dieser Form gespeichert."
                "<br><br>Über die Änderungsfunktionen in diesem Fenster können bei Bedarf nachträgliche Änderungen an "
                "bereits angelegten Zeugnissen vorgenommen werden. Diese Änderungen gelten für die ausgewählten "
                "Zeugnisse.<br><br>Wenn Sie ihre Zeugnisformulare grundsätzlich ändern möchten, können Sie mit der im "
                "Programm eingebauten Textverarbeitung eigene Formularvorlagen erstellen. (Schule>Formulare...)<br><br>"
                "Wenn Sie das Formular komplett wechseln möchten, müssen Sie die betreffenden Zeugnisse neu angelegen "
                "(Bitte Anleitung beachten)<br><br>Änderungen der Schriftarten wirken nur in Formularvorlagen, die mit "
                "den entsprechenden Stilvorlagen gestaltet wurden und solange beim Schreiben in den Textfeldern keine "
                "individuellen Textformatierungen vorgenommen wurden.<br><br>Durch Änderung der Seiteränder können Sie "
                "zusätzlichen Platz zum Schreiben gewinnen oder die Formulare an den vorhandenen Drucker anpassen."
                "<br><br><b>Vor gößeren Änderungen sollten Sie zur Sicherheit immer eine aktuelle Datensicherung "
                "anlegen</b>"),
            QStringLiteral("I"));
    });
    // Closing with this button accepts the dialog, so Execute returns true. Escape rejects it and
    // gives false, whether or not cards were written before.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(760, 560);
}

bool TfrmNotensammlungInZeugnisse::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// The order matters: year and half-year go into all three queries, and fillKlassenListe sets the
// FKlasse that FillZeugnisAuswahl filters by.
void TfrmNotensammlungInZeugnisse::Vorbereiten(const QString &aKlasse)
{
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    // The year is kept in two forms, because the queries on report cards bind the text FSchuljahr
    // while those on the grade collection bind the number FSJ.
    FSJ = SchuljahrZahl(FSchuljahr);
    FHJ = gSchule ? gSchule->Halbjahr : 1;
    fillKlassenListe(aKlasse);
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Notensammlung laden"));
    fillNotensammlungFaecher();
    FillZeugnisAuswahl();
    if (gProg)
        gProg->HideWaitInfo();
}

void TfrmNotensammlungInZeugnisse::fillKlassenListe(const QString &aKlasse)
{
    QStringList klassen;
    db::Rows q = FDB.query(QStringLiteral("SELECT DISTINCT Schulform, Stufe, Klasse FROM Zeugnisse"
                                           " WHERE Schuljahr = :SJ AND Halbjahr = :HJ ORDER BY Schulform, Stufe, Klasse"),
                            {{QStringLiteral("SJ"), FSchuljahr}, {QStringLiteral("HJ"), FHJ}});
    while (q.next()) {
        const QString k = q.value(2).toString();
        // DISTINCT covers three columns, so a class that occurs with two values of Stufe comes
        // back twice. The check keeps the first occurrence and also drops empty names.
        if (!k.isEmpty() && !klassen.contains(k))
            klassen << k;
    }
    // Two prepends reverse the order, so the M entry ends up at index 0, the Alle entry at 1 and
    // the first real class at 2. The default choice below counts on these positions.
    klassen.prepend(QStringLiteral("<Alle>"));
    klassen.prepend(QStringLiteral("<M>"));
    cbKlassen->clear();
    cbKlassen->addItems(klassen);
    // An empty or unknown class falls back to the first real class, or to the Alle entry if there
    // is none. With 5a and 5b the list has four entries and index 2 selects 5a; with no classes it
    // has two and index 1 is taken.
    int i = aKlasse.isEmpty() ? -1 : cbKlassen->findText(aKlasse);
    if (i < 0)
        i = cbKlassen->count() > 2 ? 2 : 1;
    cbKlassen->setCurrentIndex(i);
    // The cards listed are always those of the class shown.
    FKlasse = cbKlassen->currentText();
}

void TfrmNotensammlungInZeugnisse::fillNotensammlungFaecher()
{
    cbNotenauswahl->clear();
    cbNotenauswahl->addItem(kAlleFaecher);
    // Grouping yields one row per subject, however many pupils have an entry. Without entries the
    // list holds just the item for all subjects.
    db::Rows q = FDB.query(QStringLiteral("SELECT FachKZ FROM Notensammlung WHERE SJ = :SJ AND HJ = :HJ"
                                           " GROUP BY FachKZ ORDER BY FachKZ"),
                            {{QStringLiteral("SJ"), FSJ}, {QStringLiteral("HJ"), FHJ}});
    while (q.next())
        cbNotenauswahl->addItem(q.value(0).toString());
    cbNotenauswahl->setCurrentIndex(0);
    // Cleared by hand because setCurrentIndex does not fire activated; otherwise a subject from an
    // earlier opening would still filter the run while the list shows all subjects.
    FFachKZ.clear();
}

void TfrmNotensammlungInZeugnisse::FillZeugnisAuswahl()
{
    // The Alle entry is turned into an empty string here, so an empty FKlasse also means all
    // classes. ZeugnisStapelSql gets the Alle name back further down.
    const QString klasse = FKlasse == QLatin1String("<Alle>") ? QString() : FKlasse;
    db::Params p{{QStringLiteral("Schuljahr"), FSchuljahr},
                 {QStringLiteral("Halbjahr"), FHJ},
                 {QStringLiteral("ZFormulartyp"), QStringLiteral("KVZ")}};
    // The parameters follow the choice: Mark for the M entry, Klasse for a real class and neither
    // of them for all classes. They have to change together with the statement that
    // ZeugnisStapelSql builds for the same choice.
    if (klasse == QLatin1String("<M>"))
        p.insert(QStringLiteral("Mark"), true);
    else if (!klasse.isEmpty())
        p.insert(QStringLiteral("Klasse"), klasse);
    const QString sql = ZeugnisStapelSql(klasse.isEmpty() ? QStringLiteral("<Alle>") : klasse,
                                         FDB.dialect().germanOrderBy(QStringLiteral("z.Name, z.Vorname, z.ID")));
    // Signals of the list are blocked during the refill, so the number of ticked cards and the
    // state of btExecute are updated by the zaehlen call at the end.
    const QSignalBlocker block(clZeugnisAuswahl);
    clZeugnisAuswahl->clear();
    db::Rows q = FDB.query(sql, p);
    while (q.next()) {
        AnkreuzEintrag(*clZeugnisAuswahl, q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString(),
                       q.value(0).toInt(), true);
    }
    QString text = QStringLiteral("Zeugnisse aktualisieren   ") + FSchuljahr + QStringLiteral("  ") +
                   QString::number(FHJ) + QStringLiteral(". Halbjahr");
    if (!klasse.isEmpty())
        text += QStringLiteral("  Klasse ") + klasse;
    lbHalbjahr->setText(text);
    FAuswahl.zaehlen();
}

int TfrmNotensammlungInZeugnisse::AnzahlAusgewaehlt() const
{
    return FAuswahl.zahl();
}

void TfrmNotensammlungInZeugnisse::AlleAnkreuzen(bool an)
{
    AnkreuzAlle(*clZeugnisAuswahl, an);
}

TfrmNotensammlungInZeugnisse::Ergebnis TfrmNotensammlungInZeugnisse::NotensammlungInZeugnis(int zid)
{
    // KarteBeschreiben supplies the card's header and document to the lambda. The lambda reports
    // Geschrieben however many rows were found, so a pupil without entries also counts as written.
    return KarteBeschreiben(FDB, zid, Status::OhneFelder, [this](const TZeugnisKopf &kopf, wp::Document &doc) {
        LoadSchueler(kopf.SchuelerID, FDB);
        TNotensammlungRepository repo(FDB);
        // The rows are looked up by the pupil named in the card's header, with FFachKZ as the
        // filter.
        NotensammlungInDokument(doc, repo.rowsOf(kopf.SchuelerID, FSJ, FHJ, FFachKZ), textbaustein);
        // Read after rowsOf has run on the same repository, which lives for one card only. The
        // list keeps growing from card to card until btExecuteClick clears it.
        FAbgelehnt << repo.abgelehnt();
        // Averages follow the grades that just arrived.
        QString durchschnitt;
        FormularDNotenSetzen(doc, kopf.Skala, UserSettings.DNotenAnzeige, durchschnitt);
        return Status::Geschrieben;
    });
}

QList<TfrmNotensammlungInZeugnisse::Ergebnis> TfrmNotensammlungInZeugnisse::btExecuteClick()
{
    gMessageText = (FFachKZ.isEmpty() ? QStringLiteral("Die Einträge <b>aller Fächer</b>")
                                      : QStringLiteral("Die Einträge zum ausgewählten Fach <b>") + MsgText(FFachKZ) +
                                            QStringLiteral("</b>")) +
                   QStringLiteral(" werden aus der Notensammlung eingelesen und in die Zeugnisformulare übernommen.");
    // Any answer other than 1 returns an empty list, before FAbgelehnt is cleared or a card is
    // touched.
    if (ShowQuestionDialog(this, QStringLiteral("Notensammlung einlesen"), gMessageText,
                           QStringLiteral("Noten übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return {};
    FAbgelehnt.clear();
    // The ticked cards are collected first, in list order, and the results come from this fixed
    // list. The pupil ID stays 0 because NotensammlungInZeugnis takes it from the card's header.
    QList<TKarte> karten;
    for (int i = 0; i < clZeugnisAuswahl->count(); ++i)
        if (Angekreuzt(*clZeugnisAuswahl, i))
            karten << TKarte{AnkreuzID(*clZeugnisAuswahl, i), 0, clZeugnisAuswahl->item(i)->text()};
    const QList<Ergebnis> out = KartenLauf(karten, *pgBar, {btExecute, btClose}, [this](const TKarte &k) {
        if (gProg)
            gProg->ShowWaitInfo(QStringLiteral("Bearbeitung Zeugnis ZID ") + QString::number(k.ZID));
        return NotensammlungInZeugnis(k.ZID);
    });
    // The wait message is renewed for each card inside the run, so it is taken down once after the
    // last one and before the reports appear.
    if (gProg)
        gProg->HideWaitInfo();
    // Runs the selection callback again, which sets btExecute to match the number of ticked cards
    // after the run.
    FAuswahl.zaehlen();

    const TKartenBilanz bilanz = KartenBilanz(out);
    // Refers into bilanz and is valid only as long as bilanz exists.
    const TGesperrtFehler &unveraendert = bilanz.unveraendert;
    const QString bericht = bilanz.bericht(QStringLiteral("Geschrieben: %1 Zeugnisse"),
                                           QStringLiteral("Ohne lesbares Formular übergangen: %1"));
    // Independent of the report below, so both can appear: turned-down grades do not make their
    // card a failed one. Line feeds become HTML breaks only after MsgText, so that the break tags
    // do not pass through it themselves.
    if (!FAbgelehnt.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Nicht alle Noten wurden übernommen"),
                          MsgText(FAbgelehnt.join(QLatin1Char('\n'))).replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                          QStringLiteral("W"), QStringLiteral("signal"));
    // Only entries in fehler lead to the warning. Cards passed over for another reason still end
    // in the success message, where the counts in bericht show them.
    if (!unveraendert.fehler.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Nicht alle Zeugnisse wurden aktualisiert"), bericht, QStringLiteral("W"),
                          QStringLiteral("signal"));
    } else {
        ShowMessageDialog(this, QStringLiteral("Zeugnisse wurden aktualisiert"),
                          QStringLiteral("Die ausgewählten Daten wurden in die Zeugnisformulare eingetragen.<br><br>"
                                         "Sie können die betreffenden Zeugnisse jetzt durch Klick auf den Schalter "
                                         "\"Vorschau Zeugnis\" kontrollieren.<br><br>") +
                              bericht,
                          QStringLiteral("I"), QStringLiteral("signal"));
    }
    return out;
}
