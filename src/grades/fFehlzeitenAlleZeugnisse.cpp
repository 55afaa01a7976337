/*
 * Adds up each pupil's absences over a date range and writes the sums into the report cards of one
 * class or of all classes. Vorbereiten fills the class list and calls CountZeugnisseKlasse, which
 * loads the matching cards into FKarten and enables the button if there are any. btExecuteClick
 * later works through exactly that list, so FKarten must be reloaded whenever the class changes.
 * The dates are read when the run starts and have no part in choosing the cards.
 */
#include "grades/fFehlzeitenAlleZeugnisse.h"

#include "grades/ZLFehlzeiten.h"
#include "grades/ZLKartenBilanz.h"
#include "grades/ZLStatistik.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Both the first entry of the class list and the value CountZeugnisseKlasse compares with to leave
// out the class filter.
const QString kAlle = QStringLiteral("<alle>");

QDateEdit *datumsfeld(const char *name, QWidget *parent)
{
    return ui::newDateEdit(QLatin1String(name), parent);
}
} // namespace

TfrmFehlzeitenAlleZeugnisse::TfrmFehlzeitenAlleZeugnisse(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmFehlzeitenAlleZeugnisse"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Fehlzeiten in Zeugnisformulare eintragen"), QStringLiteral("lbTitel"),
                                  1.3, this));
    lbHalbjahr = new QLabel(this);
    lbHalbjahr->setObjectName(QStringLiteral("lbHalbjahr"));
    haupt->addWidget(lbHalbjahr);

    gbAuswahl = new QWidget(this);
    auto *form = new QFormLayout(gbAuswahl);
    cbKlassen = new QComboBox(gbAuswahl);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    form->addRow(QStringLiteral("Klasse auswählen"), cbKlassen);
    dtADatum = datumsfeld("dtADatum", gbAuswahl);
    dtEDatum = datumsfeld("dtEDatum", gbAuswahl);
    form->addRow(QStringLiteral("1. Schultag im Halbjahr"), dtADatum);
    form->addRow(QStringLiteral("Letzter Schultag im Halbjahr"), dtEDatum);
    haupt->addWidget(gbAuswahl);

    auto *anzahl = new QHBoxLayout;
    anzahl->addWidget(new QLabel(QStringLiteral("vorhandene Zeugnisse"), this));
    lbAnzahl = new QLabel(this);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    anzahl->addWidget(lbAnzahl, 1);
    haupt->addLayout(anzahl);
    pgBar = ZLHiddenProgress(haupt, QStringLiteral("pgBar"), this);
    auto *unten = new QHBoxLayout;
    btExecute = ZLButton(QStringLiteral(" Ausführen"), QStringLiteral("btExecute"), this,
                         QStringLiteral("Fehltage und Fehlstunden bei allen Zeugnissen der ausgewählten Klasse eintragen."));
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    unten->addWidget(btExecute);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    connect(cbKlassen, &QComboBox::currentTextChanged, this, [this](const QString &k) { CountZeugnisseKlasse(k); });
    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // Stays off until CountZeugnisseKlasse has found cards to write to.
    btExecute->setEnabled(false);
}

void TfrmFehlzeitenAlleZeugnisse::setZeitraum(const QDate &von, const QDate &bis)
{
    dtADatum->setDate(von);
    dtEDatum->setDate(bis);
}

void TfrmFehlzeitenAlleZeugnisse::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    ui::Presenter::instance().execDialog(this);
}

void TfrmFehlzeitenAlleZeugnisse::Vorbereiten(const QString &aKlasse)
{
    QStringList klassen{kAlle};
    try {
        // If the classes cannot be read, the window still opens with the entry for all classes.
        klassen << SchuelerKlassen(FDB);
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler: Klassenliste"), MsgText(e.message()), QStringLiteral("W"));
    }
    {
        // clear and addItems change the current text and would start the count through the signal,
        // perhaps more than once; it is blocked here and the count is made once below.
        const QSignalBlocker block(cbKlassen);
        cbKlassen->clear();
        cbKlassen->addItems(klassen);
        // findText gives -1 for a class that is not in the list. The current text is then empty,
        // so CountZeugnisseKlasse lists no card and the button stays off, rather than the run
        // falling back to all classes.
        cbKlassen->setCurrentIndex(aKlasse.isEmpty() || aKlasse == QLatin1String("*") ? 0 : cbKlassen->findText(aKlasse));
    }
    CountZeugnisseKlasse(cbKlassen->currentText());
    if (gSchule)
        lbHalbjahr->setText(QStringLiteral("Schuljahr ") + gSchule->Schuljahr + QStringLiteral("   ") +
                            QString::number(gSchule->Halbjahr) + QStringLiteral(". Halbjahr"));
}

// Replaces FKarten with the cards of the current school year and half-year. With an empty class,
// without gSchule or after a failed query the list is empty, the label shows 0 and btExecute is
// disabled.
int TfrmFehlzeitenAlleZeugnisse::CountZeugnisseKlasse(const QString &klasse)
{
    FKarten.clear();
    // A class that is not offered lists nothing.
    if (!klasse.isEmpty() && gSchule) {
        QString sql = QStringLiteral("SELECT ID, SchuelerID, Name, Vorname FROM Zeugnisse WHERE Schuljahr = :Schuljahr"
                                     " AND Halbjahr = :Halbjahr AND Formulartyp = :Formulartyp");
        db::Params p{{QStringLiteral("Schuljahr"), gSchule->Schuljahr},
                     {QStringLiteral("Halbjahr"), gSchule->Halbjahr},
                     {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}};
        if (klasse != kAlle) {
            sql += QStringLiteral(" AND Klasse = :Klasse");
            p.insert(QStringLiteral("Klasse"), klasse);
        }
        // This is also the order in which btExecuteClick hands the cards on; ID at the end keeps
        // cards of pupils with the same name in a fixed order.
        sql += QStringLiteral(" ORDER BY ") + FDB.dialect().germanOrderBy(QStringLiteral("Klasse, Name, Vorname, ID"));
        try {
            db::Rows q = FDB.query(sql, p);
            while (q.next())
                FKarten << TKarte{q.value(0).toInt(), q.value(1).toInt(),
                                 q.value(3).toString() + QLatin1Char(' ') + q.value(2).toString()};
        } catch (const db::Error &e) {
            // The error may come after some rows were read; a partial list would let the run cover
            // only part of the class unnoticed.
            FKarten.clear();
            ShowMessageDialog(nullptr, QStringLiteral("Fehler: Zeugnisliste"), MsgText(e.message()), QStringLiteral("W"));
        }
    }
    lbAnzahl->setText(QString::number(FKarten.size()) + QStringLiteral(" Zeugnisse"));
    btExecute->setEnabled(!FKarten.isEmpty());
    return int(FKarten.size());
}

// The callback decides the status of the card: 0 from FehlzeitenInDokument is taken as a document
// without absence fields and gives OhneFelder, any other number gives Geschrieben. The sums are
// computed inside the callback, so only for a card that gets that far.
TfrmFehlzeitenAlleZeugnisse::Ergebnis TfrmFehlzeitenAlleZeugnisse::FehlzeitenInZeugnis(int zid, int sid,
                                                                                     const QDate &von, const QDate &bis)
{
    return KarteBeschreiben(FDB, zid, Status::Fehler, [&](const TZeugnisKopf &, wp::Document &doc) {
        return FehlzeitenInDokument(doc, FehlzeitenSumme(FDB, sid, von, bis)) == 0 ? Status::OhneFelder
                                                                                   : Status::Geschrieben;
    });
}

QList<TfrmFehlzeitenAlleZeugnisse::Ergebnis> TfrmFehlzeitenAlleZeugnisse::btExecuteClick()
{
    gMessageText = QStringLiteral("Die Summe aller in der Fehlzeitenverwaltung eingetragenen Fehltage, Fehlstunden und "
                                  "Verspätungen wird in die Zeugnisformulare eintragen.<BR><BR>(Falls im ausgewählten "
                                  "Formular entsprechende Datenfelder vorgesehen sind)");
    // 1 is the first button. Any other answer returns an empty list and touches no card.
    if (ShowQuestionDialog(this, QStringLiteral("Fehlzeiten in Zeugnisformulare eintragen"), gMessageText,
                           QStringLiteral("Fehlzeiten eintragen"), QStringLiteral("Abbrechen")) != 1)
        return {};
    // Taken once before the run, so every card gets the sums of the same period.
    const QDate von = dtADatum->date(), bis = dtEDatum->date();
    const QList<Ergebnis> out = KartenLauf(FKarten, *pgBar, {gbAuswahl, btExecute, btClose},
                                           [&](const TKarte &k) { return FehlzeitenInZeugnis(k.ZID, k.SID, von, bis); });
    // KartenLauf was given this button along with the selection and the close button, so its state
    // is set again from the list.
    btExecute->setEnabled(!FKarten.isEmpty());

    const TKartenBilanz bilanz = KartenBilanz(out);
    const TGesperrtFehler &unveraendert = bilanz.unveraendert;
    const QString bericht = QStringLiteral("<br><br>") + bilanz.bericht(QStringLiteral("Eingetragen: %1 Zeugnisse"),
                                                                         QStringLiteral("Ohne Fehlzeitenfelder: %1"));
    // One failed or one locked card is enough for the warning. The report with the counts is added
    // to both messages.
    if (unveraendert.fehler.isEmpty() && unveraendert.gesperrt.isEmpty())
        ShowMessageDialog(nullptr, QStringLiteral("Eintrag Fehlzeiten"),
                          QStringLiteral("Fehlzeiten wurden in die Zeugnisse eingetragen.") + bericht, QStringLiteral("I"),
                          QStringLiteral("signal"));
    else
        ShowMessageDialog(nullptr, QStringLiteral("Eintrag Fehlzeiten"),
                          QStringLiteral("Fehlzeiten wurden nicht in alle Zeugnisse eingetragen.") + bericht,
                          QStringLiteral("W"), QStringLiteral("signal"));
    return out;
}
