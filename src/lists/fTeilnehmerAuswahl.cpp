/*
 * Two option dialogs for participation lists, the second built on the first. The base dialog
 * offers class and sex, which callers read from the boxes after the run; the derived one adds the
 * entries of one selection-list category and a button to edit that category on the spot.
 * Vorbereiten stores the category before the box is filled, since both the filling and the edit
 * button work from it. In the derived dialog OK is enabled only while an entry is selected.
 */
#include "lists/fTeilnehmerAuswahl.h"

#include "core/ZLEinstellungen.h"
#include "core/fDLGAuswahldatenDBEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TfrmPrintTeilnehmerlisteWFRESprachen::TfrmPrintTeilnehmerlisteWFRESprachen(QWidget *parent)
    : TfrmPrintTeilnehmerlisteWFRESprachen(QStringLiteral("frmPrintTeilnehmerlisteWFRESprachen"),
                                           QStringLiteral("Teilnehmer"), parent)
{
}

// The derived dialog comes in here with its own object name and design, so both dialogs share the
// two boxes and the hint.
TfrmPrintTeilnehmerlisteWFRESprachen::TfrmPrintTeilnehmerlisteWFRESprachen(const QString &objectName,
                                                                           const QString &design, QWidget *parent)
    : TListAuswahlDialog(objectName, QStringLiteral(" Drucken"), design,
                         QStringLiteral("Einträge unter:\r\nSchüler>Schülerdaten>Unterricht"), parent)
{
    cbKlassen = addBox(GruppenWort(), QStringLiteral("cbKlassen"));
    cbGeschlecht = addBox(QStringLiteral("Geschlecht"), QStringLiteral("cbGeschlecht"));
}

void TfrmPrintTeilnehmerlisteWFRESprachen::Vorbereiten(const QString &sTitle)
{
    lbFormular->setText(sTitle);
    cbKlassen->clear();
    // The two special entries come before the classes, so index 0 is always "<Alle>".
    cbKlassen->addItems({QStringLiteral("<Alle>"), QStringLiteral("<M>")});
    cbKlassen->addItems(DistinctValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), false));
    cbKlassen->setCurrentIndex(0);
    cbGeschlecht->clear();
    cbGeschlecht->addItems({QStringLiteral("<Alle>"), QStringLiteral("Nur Mädchen"), QStringLiteral("Nur Jungen")});
    cbGeschlecht->setCurrentIndex(0);
}

bool TfrmPrintTeilnehmerlisteWFRESprachen::Execute(const QString &sTitle)
{
    Vorbereiten(sTitle);
    return run();
}

TfrmTeilnehmerAuswahl::TfrmTeilnehmerAuswahl(QWidget *parent)
    : TfrmPrintTeilnehmerlisteWFRESprachen(QStringLiteral("frmTeilnehmerAuswahl"), QStringLiteral("Teilnehmerliste"), parent)
{
    cbAuswahl = new QComboBox(this);
    cbAuswahl->setObjectName(QStringLiteral("cbAuswahl"));
    btAG = new QToolButton(this);
    btAG->setObjectName(QStringLiteral("btAG"));
    btAG->setIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
    btAG->setToolTip(QStringLiteral("Auswahlliste bearbeiten"));
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(cbAuswahl, 1);
    h->addWidget(btAG);
    addRow(new QLabel(QStringLiteral("Auswahl"), this), row);
    cbAnschrift = new QCheckBox(QStringLiteral(" Liste mit Anschrift  und Telefonnummer"), this);
    cbAnschrift->setObjectName(QStringLiteral("cbAnschrift"));
    addWide(cbAnschrift);
    cbSNR = new QCheckBox(QStringLiteral(" Schüler-Nummer drucken"), this);
    cbSNR->setObjectName(QStringLiteral("cbSNR"));
    cbSNR->setChecked(true);
    cbSNR->hide(); // the participant templates print the pupil number in any case
    // A combo box without a selection reports -1, which locks OK.
    connect(cbAuswahl, &QComboBox::currentIndexChanged, this, [this](int i) { btOK->setEnabled(i >= 0); });
    connect(btAG, &QToolButton::clicked, this, [this] {
        // Built once and shared by all dialogs; a category that is not listed here gives an empty
        // label.
        static const QHash<QString, QString> bezeichnung{{QStringLiteral("AG"), QStringLiteral("AG/Gruppen/Projekte")},
                                                        {QStringLiteral("FU"), QStringLiteral("Förderunterricht/Fördermaßnahmen")},
                                                        {QStringLiteral("GTA"), QStringLiteral("Ganztagsangebote")}};
        DLGAuswahldatenEdit(FGruppe, bezeichnung.value(FGruppe));
        // The entries may have changed in the editor, so the box is read anew; the selection goes
        // back to the first entry.
        AuswahlFuellen();
    });
}

void TfrmTeilnehmerAuswahl::AuswahlFuellen()
{
    QStringList entries;
    // Without options the list stays empty and OK ends up locked.
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZName(entries, FGruppe, QStringLiteral("<kein Leerstring>"));
    cbAuswahl->clear();
    cbAuswahl->addItems(entries);
    cbAuswahl->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    // Set here as well, because no signal is sent if the box was empty before and is still empty:
    // the index stays at -1.
    btOK->setEnabled(cbAuswahl->currentIndex() >= 0);
}

void TfrmTeilnehmerAuswahl::Vorbereiten(const QString &sTitle, const QString &AGruppe)
{
    // This class has its own Vorbereiten, which hides the inherited one, so the call needs the
    // class name in front.
    TfrmPrintTeilnehmerlisteWFRESprachen::Vorbereiten(sTitle);
    // Must come before AuswahlFuellen, which reads the category from this field.
    FGruppe = AGruppe;
    AuswahlFuellen();
}

QString TfrmTeilnehmerAuswahl::Execute(const QString &sTitle, const QString &AGruppe)
{
    Vorbereiten(sTitle, AGruppe);
    // An empty string tells the caller that the dialog was cancelled.
    if (!run())
        return QString();
    return cbAuswahl->currentText();
}
