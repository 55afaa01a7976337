/*
 * Offers the lists of school recommendations for the school years that are recorded with the
 * pupils. Vorbereiten reads these years, selects the current school year if it is among them and
 * then loads the classes of the selected year; when the user changes the year, a signal loads the
 * classes again. If no year is found, the choices give way to an explaining label and OK is
 * locked. After the run Klasse and Geschlecht hold the choice, and a cancel empties both. Database
 * errors are reported to the user and do not stop the dialog from opening.
 */
#include "lists/fSLEListenPrint.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "records/ZLSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

TfrmSLEListenPrint::TfrmSLEListenPrint(QWidget *parent)
    : TListAuswahlDialog(QStringLiteral("frmSLEListenPrint"), QLatin1Char(' ') + (gProg ? gProg->PName : QString()),
                         QStringLiteral("Listen zur Schullaufbahnempfehlung"), QString(), parent)
{
    gbAuswahl = new QGroupBox(QStringLiteral(" Schullaufbahnempfehlungen "), this);
    gbAuswahl->setObjectName(QStringLiteral("gbAuswahl"));
    auto *form = new QFormLayout(gbAuswahl);
    cbSchuljahr = new QComboBox(gbAuswahl);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    cbSchuljahr->setToolTip(QStringLiteral("Schuljahr auswählen\r\n\r\nEs werden nur Schuljahre augelistet, für die "
                                           "Laufbahnempfehlungen eingetragen sind."));
    cbKlassen = new QComboBox(gbAuswahl);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbGeschlecht = new QComboBox(gbAuswahl);
    cbGeschlecht->setObjectName(QStringLiteral("cbGeschlecht"));
    cbGeschlecht->addItems({QStringLiteral("Alle"), QStringLiteral("Nur Mädchen"), QStringLiteral("Nur Jungen")});
    form->addRow(QStringLiteral("Schuljahr"), cbSchuljahr);
    form->addRow(GruppenWort(), cbKlassen);
    form->addRow(QStringLiteral("Geschlecht"), cbGeschlecht);
    addWide(gbAuswahl);
    cbMW = new QCheckBox(QStringLiteral(" Jungen u. Mädchen trennen"), this);
    cbMW->setObjectName(QStringLiteral("cbMW"));
    addWide(cbMW);
    lbKeine = ZLTextLabel(
        QStringLiteral("Keine Schulempfehlungen vorhanden.\r\n\r\nListen mit Schulempfehlungsdaten können "
                       "erst gedruckt werden, nachdem im Bereich \"Schüler\" Daten eingetragen und dort "
                       "das Feld \"Schuljahr\" ausgefüllt wurde.\r\n\r\n(Schüler>Empfehlung)"),
        QStringLiteral("lbKeine"), this);
    lbKeine->hide();
    addWide(lbKeine);
    addHelp(QStringLiteral("Listen zur Schullaufbahnempfehlung drucken"),
            QStringLiteral("Die Listen zur Schullaufbahnempfehlung enthalten Daten, die im Bereich "
                           "\"Schüler>Empfehlung\" eingetragen wurden."));
    // The empty name means that the class chosen for the previous year is not carried over to the
    // new one.
    connect(cbSchuljahr, &QComboBox::currentIndexChanged, this, [this] { KlassenFuellen(QString()); });
}

void TfrmSLEListenPrint::KlassenFuellen(const QString &sKlasse)
{
    cbKlassen->clear();
    // The query depends on the year shown, so the year box must be filled before this method runs;
    // without a year the class box gets no class from the database.
    if (dmData && dmData->Connection() && cbSchuljahr->count() > 0) {
        try {
            db::Rows q = dmData->Connection()->query(
                QStringLiteral("SELECT Klasse FROM Schueler WHERE SchulempfehlungSJ=:Schuljahr GROUP BY Klasse ORDER BY Klasse"),
                {{QStringLiteral("Schuljahr"), cbSchuljahr->currentText()}});
            while (q.next())
                cbKlassen->addItem(q.value(0).toString());
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen werden nicht angezeigt."));
        }
    }
    // Added after the query, so the entry is there even if the query failed. It takes index 0 and
    // is thereby the choice for a class that has no pupil with a recommendation in this year.
    cbKlassen->insertItem(0, QStringLiteral("<Alle>"));
    const int k = cbKlassen->findText(sKlasse);
    cbKlassen->setCurrentIndex(k >= 0 ? k : 0);
}

void TfrmSLEListenPrint::Vorbereiten(const QString &sTitle, const QString &sKlasse)
{
    lbFormular->setText(sTitle);
    // Holds back the year signal until the method ends. Otherwise filling the box and selecting
    // the year would each load the classes, without the class asked for in sKlasse.
    const QSignalBlocker block(cbSchuljahr);
    cbSchuljahr->clear();
    if (dmData && dmData->Connection()) {
        try {
            db::Rows q = dmData->Connection()->query(QStringLiteral(
                "SELECT SchulempfehlungSJ FROM Schueler GROUP BY SchulempfehlungSJ ORDER BY SchulempfehlungSJ"));
            // Pupils without a recommendation year form a group of their own in the result; its
            // empty value is no year to choose.
            while (q.next())
                if (!q.value(0).toString().isEmpty())
                    cbSchuljahr->addItem(q.value(0).toString());
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Schuljahre werden nicht angezeigt."));
        }
    }
    // Without settings, or if the current year has no recommendations, the first year in sort
    // order is selected.
    const int sj = gSchule ? cbSchuljahr->findText(gSchule->Schuljahr) : -1;
    cbSchuljahr->setCurrentIndex(sj >= 0 ? sj : 0);
    const bool keine = cbSchuljahr->count() == 0;
    gbAuswahl->setVisible(!keine);
    cbMW->setVisible(!keine);
    lbFormular->setVisible(!keine);
    lbKeine->setVisible(keine);
    // Without any recommendation year there is nothing to print.
    btOK->setEnabled(!keine);
    // Called directly because the signal is blocked, and last because it reads the selected year.
    KlassenFuellen(sKlasse);
}

void TfrmSLEListenPrint::Uebernehmen(bool ok)
{
    // Here all classes are "<Alle>", while Geschlecht is left empty when both sexes are wanted.
    Klasse = ok ? cbKlassen->currentText() : QString();
    Geschlecht.clear();
    // The text of the entry decides, so a label changed in the constructor must be changed here
    // too.
    if (ok && cbGeschlecht->currentText() == QStringLiteral("Nur Mädchen"))
        Geschlecht = QStringLiteral("W");
    else if (ok && cbGeschlecht->currentText() == QLatin1String("Nur Jungen"))
        Geschlecht = QStringLiteral("M");
}

bool TfrmSLEListenPrint::Execute(const QString &sTitle, const QString &sKlasse)
{
    Vorbereiten(sTitle, sKlasse);
    const bool ok = run();
    Uebernehmen(ok);
    return ok;
}
