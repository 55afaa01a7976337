/*
 * Lets the user narrow down the pupils for a printed list and shows at once how many the choice
 * covers. Execute runs three steps in a fixed order: Vorbereiten fills the boxes, run shows the
 * dialog, and Uebernehmen copies the choice into the public fields. In between, a change of class,
 * group or sex leads to Zaehlen, which also decides whether OK can be pressed.
 */
#include "lists/fKlassenlisteAuswahl.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "lists/FormularPrint.h"
#include "platform/db/Error.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TfrmKlassenlisteAuswahl::TfrmKlassenlisteAuswahl(QWidget *parent)
    : TListAuswahlDialog(QStringLiteral("frmKlassenlisteAuswahl"),
                         QLatin1Char(' ') + (gProg ? gProg->PName : QString()),
                         QStringLiteral("Klassenlisten u. Schülerformulare drucken"),
                         QStringLiteral("Listen und Formulare mit Schülerstammdaten"), parent)
{
    cbKlassen = addBox(GruppenWort(), QStringLiteral("cbKlassen"),
                       QStringLiteral("Klasse auswählen\r\n\r\n<M> = \r\nalle Schüler bei denen in der Tabelle die Spalte "
                                      "[M] angekreuzt ist\r\n\r\n<AB> =\r\nAbgänger, die die Schule verlassen haben"));
    cbGruppen = addBox(QStringLiteral("Gruppe"), QStringLiteral("cbGruppen"),
                       QStringLiteral("Nur Schüler, die der ausgewählten Gruppe angehören drucken"));
    cbGeschlecht = addBox(QStringLiteral("Geschlecht"), QStringLiteral("cbGeschlecht"));
    cbGeschlecht->addItems({QStringLiteral("<Alle>"), QStringLiteral("Nur Mädchen"), QStringLiteral("Nur Jungen")});
    cbSort = addSortBox();
    lbSchuelerAnzahl = new QLabel(this);
    lbSchuelerAnzahl->setObjectName(QStringLiteral("lbSchuelerAnzahl"));
    addWide(lbSchuelerAnzahl);
    btOK->setToolTip(QStringLiteral("Druckvorschau aufrufen"));
    addHelp(QStringLiteral("Klassenlisten drucken"),
            QStringLiteral("Hier können Sie beliebige Listen und Formulare drucken, in denen die Schülerstammdaten der "
                           "ausgewählten Schüler verwendet werden.<br><br>Eigene Formulare können Sie mit dem "
                           "eingebauten Formulareditor erstellen.<br>(Schule>Formulare...)<br><br><B>Hinweis:<br>Wenn "
                           "Sie Listen mit Zensuren und Texteinträgen aus den Zeugnissen erstellen möchten, verwenden "
                           "Sie dazu die Funktion \"Zensurenlisten\".<B>"));
    // cbSort is left out because the order does not change the number of pupils.
    for (QComboBox *box : {cbKlassen, cbGruppen, cbGeschlecht})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmKlassenlisteAuswahl::Zaehlen);
}

void TfrmKlassenlisteAuswahl::Vorbereiten(const QString &sTitle, const QString &sKlasse)
{
    QString titel = sTitle;
    // Upper and lower case are treated alike. In "Klassenliste.FR3" the suffix is found at index
    // 12, and removing 4 characters leaves "Klassenliste".
    const int fr3 = titel.indexOf(QLatin1String(".fr3"), 0, Qt::CaseInsensitive);
    if (fr3 >= 0)
        titel.remove(fr3, 4);
    lbFormular->setText(titel);
    // Clearing and refilling the boxes changes their index, and each change would start a count in
    // the database on a half-filled list. The signals stay off until the end, and Zaehlen is
    // called once by hand.
    const QSignalBlocker b1(cbKlassen), b2(cbGruppen);
    cbKlassen->clear();
    cbKlassen->addItem(QStringLiteral("<Alle>"));
    // Titles containing either of these words do not get the entry for separate classes. The test
    // uses sTitle as passed in, with exact case.
    if (!sTitle.contains(QStringLiteral("Schülerkarteikarte")) && !sTitle.contains(QStringLiteral("Schülerfotos")))
        cbKlassen->addItem(QStringLiteral("<Alle Klassen getrennt>"));
    cbKlassen->addItem(QStringLiteral("<M>"));
    cbKlassen->addItems(DistinctValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), true));
    // A class that is not in the list gives -1 and falls back to index 0, "<Alle>". cbGeschlecht
    // is not reset here, so a second call keeps the sex chosen before.
    const int k = cbKlassen->findText(sKlasse);
    cbKlassen->setCurrentIndex(k >= 0 ? k : 0);
    cbGruppen->clear();
    cbGruppen->addItem(QStringLiteral("<Alle>"));
    cbGruppen->addItems(DistinctValues(QStringLiteral("PGruppen"), QStringLiteral("Bezeichnung"), true));
    cbGruppen->setCurrentIndex(0);
    cbSort->setCurrentIndex(SortIndexFromSetting(dmData ? dmData->IndexSchueler : QString()));
    Zaehlen();
}

// The number stays 0 without a connection or after a database error, which disables OK. An empty
// selection therefore cannot be sent to the printer from here.
void TfrmKlassenlisteAuswahl::Zaehlen()
{
    int n = 0;
    if (dmData && dmData->Connection()) {
        try {
            n = CountSchuelerAuswahl(*dmData->Connection(), cbKlassen->currentText(), cbGruppen->currentText(),
                                     GeschlechtKZ(cbGeschlecht->currentText()));
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Zahl der Sch\u00FCler wird nicht angezeigt."));
            n = 0;
        }
    }
    lbSchuelerAnzahl->setText(QString::number(n) + QStringLiteral(" Schüler"));
    btOK->setEnabled(n > 0);
}

// After a cancel all three fields are empty, so no choice of an earlier run is left in them. After
// OK, class and group hold the text as shown, including entries such as "<Alle>", while the sex
// goes through GeschlechtKZ. The order is not copied.
void TfrmKlassenlisteAuswahl::Uebernehmen(bool ok)
{
    Klasse = ok ? cbKlassen->currentText() : QString();
    Gruppe = ok ? cbGruppen->currentText() : QString();
    Geschlecht = ok ? GeschlechtKZ(cbGeschlecht->currentText()) : QString();
}

bool TfrmKlassenlisteAuswahl::Execute(const QString &sTitle, const QString &sKlasse)
{
    Vorbereiten(sTitle, sKlasse);
    const bool ok = run();
    Uebernehmen(ok);
    return ok;
}
