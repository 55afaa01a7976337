/*
 * Lets the user choose what a grade list covers, offering only half-years and classes that have
 * rows in the table Zeugnisse. Data flows one way: Vorbereiten fills the half-years,
 * KlassenFuellen the classes of the selected half-year, and Zaehlen turns both selections into the
 * public fields Schuljahr, Halbjahr and Klasse and counts the report cards. A change by the user
 * enters this chain at the matching step. Execute runs the whole chain, shows the dialog and
 * leaves the choice in those fields for the caller.
 */
#include "lists/fZensurenlisteAuswahl.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "lists/FormularPrint.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "records/ZLSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

namespace {
// Stands in the half-year box when there is nothing to list. The other methods compare the box
// text with it, because cutting it at the first space like a normal entry would yield "<Keine" as
// a school year.
const QString kKeine = QStringLiteral("<Keine Zeugnisse vorhanden>");
}

// Builds the controls in the order they appear and connects them last. The handlers end in
// Zaehlen, which touches nearly every control, so all of them must exist before a signal can
// arrive. The half-year and class boxes stay empty until Vorbereiten runs.
TfrmZensurenlisteAuswahl::TfrmZensurenlisteAuswahl(QWidget *parent)
    : TListAuswahlDialog(QStringLiteral("frmZensurenlisteAuswahl"), QLatin1Char(' ') + (gProg ? gProg->PName : QString()),
                         QStringLiteral("Zensurenlisten drucken"),
                         QStringLiteral("Listen und Formulare mit Einträgen aus den Zeugnissen"), parent)
{
    cbHalbjahr = addBox(QStringLiteral("Halbjahr"), QStringLiteral("cbHalbjahr"), QStringLiteral("Halbjahr auswählen"));
    cbKlassen = addBox(GruppenWort(), QStringLiteral("cbKlassen"),
                       QStringLiteral("Klasse auswählen\r\n\r\n<M> = alle Zeugnisse bei denen in der Tabelle die Spalte "
                                      "[M] angekreuzt ist"));
    cbZensurenlisteAlleHalbjahre = new QCheckBox(QStringLiteral(" +  Vorzeugnisse ab Jahrgangsstufe"), this);
    cbZensurenlisteAlleHalbjahre->setObjectName(QStringLiteral("cbZensurenlisteAlleHalbjahre"));
    cbVorzeugnisseAbStufe = new QComboBox(this);
    cbVorzeugnisseAbStufe->setObjectName(QStringLiteral("cbVorzeugnisseAbStufe"));
    cbVorzeugnisseAbStufe->addItem(QStringLiteral("alle"));
    // "alle" sits at index 0, so the index of each further entry equals its level: index 5 is "5".
    for (int i = 1; i <= 13; ++i)
        cbVorzeugnisseAbStufe->addItem(QString::number(i));
    // Matches the unticked check box. From here on the toggled signal connected below keeps the
    // two in step.
    cbVorzeugnisseAbStufe->setEnabled(false);
    addRow(cbZensurenlisteAlleHalbjahre, cbVorzeugnisseAbStufe);
    cbSort = addSortBox();
    lbZeugnisAnzahl = new QLabel(this);
    lbZeugnisAnzahl->setObjectName(QStringLiteral("lbZeugnisAnzahl"));
    addWide(lbZeugnisAnzahl);
    lbHinweisKeinZeugnis = new QLabel(QStringLiteral("Kein passendes Zeugnis vorhanden"), this);
    lbHinweisKeinZeugnis->setObjectName(QStringLiteral("lbHinweisKeinZeugnis"));
    addWide(lbHinweisKeinZeugnis);
    lbHinweis = ZLTextLabel(
        QStringLiteral("Zensurenlisten und Zensurenformulare können erst gedruckt werden, nachdem für "
                       "das betreffende Halbjahr Zeugnisse angelegt wurden."),
        QStringLiteral("lbHinweis"), this);
    addWide(lbHinweis);
    addHelp(QStringLiteral("Zensurenlisten drucken"),
            QStringLiteral("In Zensurenlisten lassen sich Zensuren oder Textbeurteilungen aus den Zeugnisformularen "
                           "klassenweise auflisten.<br><br>Eigene Formulare können Sie mit dem eingebauten "
                           "Formulareditor erstellen.<br>(Schule>Formulare...)<br><br>Anders als bei den "
                           "Klassenlisten, erscheinen in Zensurenlisten nicht automatisch alle Schüler der Klasse, "
                           "sondern nur Schüler, für die im betreffenden Halbjahr ein Zeugnis angelegt wurde.<br><br>"
                           "Wenn das Feld <b>\"+ Vorzeugnisse\"</b> angekreuzt ist, enthält die Liste auch Zensuren und "
                           "Einträge aller früheren Zeugnisse ab der ausgewählten Jahrgangsstufe."));
    connect(cbZensurenlisteAlleHalbjahre, &QCheckBox::toggled, cbVorzeugnisseAbStufe, &QWidget::setEnabled);
    // A half-year picked by the user drops the class the caller asked for, so the new class list
    // starts at "<Alle>".
    connect(cbHalbjahr, &QComboBox::currentIndexChanged, this, [this] {
        FKlasse.clear();
        KlassenFuellen();
    });
    connect(cbKlassen, &QComboBox::currentIndexChanged, this, &TfrmZensurenlisteAuswahl::Zaehlen);
}

// Can be called again for another form, since it clears and refills the boxes. The requested
// half-year and class are only wishes: if the data lack them, the first entry of the box is
// selected instead.
void TfrmZensurenlisteAuswahl::Vorbereiten(const QString &aFormular, const QString &aSchuljahr, int aHalbjahr,
                                           const QString &aKlasse)
{
    QString titel = aFormular;
    // Takes the first ".fr3" out of the title in either case, so "Liste.FR3" is shown as "Liste".
    const int fr3 = titel.indexOf(QLatin1String(".fr3"), 0, Qt::CaseInsensitive);
    if (fr3 >= 0)
        titel.remove(fr3, 4);
    lbFormular->setText(titel);
    FKlasse = aKlasse;
    {
        // Without the blocker, the first added item would fire the half-year handler, which clears
        // FKlasse and queries the classes before the list is complete. KlassenFuellen is therefore
        // called by hand after this block.
        const QSignalBlocker block(cbHalbjahr);
        cbHalbjahr->clear();
        if (dmData && dmData->Connection()) {
            try {
                db::Rows q = dmData->Connection()->query(
                    QStringLiteral("SELECT Schuljahr, Halbjahr FROM Zeugnisse GROUP BY Schuljahr, Halbjahr "
                                   "ORDER BY Schuljahr DESC, Halbjahr DESC"));
                while (q.next()) {
                    const QString sj = q.value(0).toString();
                    const int hj = q.value(1).toInt();
                    // The school year must come first and be followed by a space, because
                    // KlassenFuellen and Zaehlen read it back from this text. The half-year number
                    // travels as item data: "2026/27      1. Halbjahr" gives "2026/27" and 1.
                    cbHalbjahr->addItem(sj + QStringLiteral("      ") + QString::number(hj) + QStringLiteral(". Halbjahr"), hj);
                    if (sj == aSchuljahr && hj == aHalbjahr)
                        cbHalbjahr->setCurrentIndex(cbHalbjahr->count() - 1);
                }
            } catch (const db::Error &e) {
                ShowPlainMessage(QStringLiteral("Fehler 26\n") + e.message());
            }
        }
        // Also reached after a failed query or without a connection, so the box is never empty.
        // The data value 0 becomes Halbjahr.
        if (cbHalbjahr->count() == 0)
            cbHalbjahr->addItem(kKeine, 0);
        // The query sorts in descending order, so index 0 is the latest half-year when the
        // requested one was not found.
        if (cbHalbjahr->currentIndex() < 0)
            cbHalbjahr->setCurrentIndex(0);
    }
    KlassenFuellen();
    cbSort->setCurrentIndex(SortIndexFromSetting(dmData ? dmData->IndexSchueler : QString()));
}

void TfrmZensurenlisteAuswahl::KlassenFuellen()
{
    // Clearing and inserting would otherwise trigger Zaehlen, and with it a database count, at
    // several intermediate states. It runs once at the end instead.
    const QSignalBlocker block(cbKlassen);
    cbKlassen->clear();
    const QString entry = cbHalbjahr->currentText();
    const QString sj = entry.section(QLatin1Char(' '), 0, 0);
    const int hj = cbHalbjahr->currentData().toInt();
    if (dmData && dmData->Connection() && entry != kKeine) {
        try {
            // Classes by their level, then their name.
            db::Rows q = dmData->Connection()->query(
                QStringLiteral("SELECT MIN(Stufe) AS Stufe, Klasse FROM Zeugnisse WHERE Schuljahr=:Schuljahr "
                               "AND Halbjahr=:Halbjahr GROUP BY Klasse ORDER BY 1, Klasse"),
                {{QStringLiteral("Schuljahr"), sj}, {QStringLiteral("Halbjahr"), hj}});
            while (q.next())
                cbKlassen->addItem(q.value(1).toString());
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen werden nicht angezeigt."));
        }
    }
    // The special entries are inserted at the front in reverse order. With classes 5a and 5b the
    // box reads "<Alle>", "<Alle Klassen getrennt>", "<M>", 5a, 5b.
    cbKlassen->insertItem(0, QStringLiteral("<M>"));
    // "<M>" is already in the box, so a count above 1 means at least one class was found. Without
    // classes there is nothing to print separately.
    if (cbKlassen->count() > 1)
        cbKlassen->insertItem(0, QStringLiteral("<Alle Klassen getrennt>"));
    cbKlassen->insertItem(0, QStringLiteral("<Alle>"));
    // FKlasse may also name one of the special entries, so the search has to come after they are
    // inserted.
    const int k = cbKlassen->findText(FKlasse);
    cbKlassen->setCurrentIndex(k >= 0 ? k : 0);
    Zaehlen();
}

// Brings the public fields and the state of the controls in line with the two boxes. It runs after
// each change of half-year or class, so the fields follow the selection even while the dialog is
// open.
void TfrmZensurenlisteAuswahl::Zaehlen()
{
    const QString entry = cbHalbjahr->currentText();
    Schuljahr = entry == kKeine ? QString() : entry.section(QLatin1Char(' '), 0, 0);
    Halbjahr = cbHalbjahr->currentData().toInt();
    Klasse = cbKlassen->currentText();
    const bool getrennt = Klasse == QLatin1String("<Alle Klassen getrennt>");
    int n = 0;
    if (dmData && dmData->Connection() && !Schuljahr.isEmpty()) {
        try {
            // "<Alle Klassen getrennt>" changes how the list is divided, not which report cards
            // belong to it, so it is counted as "<Alle>".
            n = AnzahlZeugnisseSJHJKlasse(*dmData->Connection(), Schuljahr, Halbjahr,
                                          getrennt ? QStringLiteral("<Alle>") : Klasse);
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Zahl der Zeugnisse wird nicht angezeigt."));
            // A failed count is treated like no report cards, which keeps OK disabled.
            n = 0;
        }
    }
    lbZeugnisAnzahl->setText(CountText(n, QStringLiteral(" Zeugnis"), QStringLiteral(" Zeugnisse")));
    btOK->setEnabled(n > 0);
    cbZensurenlisteAlleHalbjahre->setEnabled(!getrennt);
    // Separate classes exclude earlier report cards. Clearing the tick also disables the level box
    // through the toggled signal.
    if (getrennt)
        cbZensurenlisteAlleHalbjahre->setChecked(false);
    for (QWidget *w : {static_cast<QWidget *>(cbSort), static_cast<QWidget *>(cbZensurenlisteAlleHalbjahre),
                       static_cast<QWidget *>(cbVorzeugnisseAbStufe)})
        w->setVisible(n > 0);
    lbHinweisKeinZeugnis->setVisible(n <= 0);
    lbHinweis->setStyleSheet(n > 0 ? QStringLiteral("color: black") : QStringLiteral("color: red"));
}

bool TfrmZensurenlisteAuswahl::Execute(const QString &aFormular, const QString &aSchuljahr, int aHalbjahr,
                                       const QString &aKlasse)
{
    Vorbereiten(aFormular, aSchuljahr, aHalbjahr, aKlasse);
    if (!run())
        return false;
    // Reads the boxes once more, so the caller gets the selection as it stood when the dialog
    // closed.
    Zaehlen();
    return true;
}
