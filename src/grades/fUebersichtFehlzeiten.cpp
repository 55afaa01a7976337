/*
 * Sums up absences within a date range, one row per class for the whole school or one per pupil of
 * a chosen class. The class box and both date boxes drive it: a change in one of them runs
 * FillUebersicht, which reads everything again through FehlzeitenUebersicht and refills title,
 * grid and the three totals. Vorbereiten supplies the class list and the starting range and then
 * triggers the first read, so it has to run before the window is shown. btFehlzeitenInZeugnisClick
 * hands the same class and range to TfrmFehlzeitenAlleZeugnisse.
 */
#include "grades/fUebersichtFehlzeiten.h"

#include "grades/ZLFehlzeiten.h"
#include "grades/ZLStatistik.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// First entry of the class box. It is recognised by its index 0 and not by its text, so it must
// stay in front of the classes.
const QString kSchule = QStringLiteral("Schule");
const QString kZeitraumHinweis = QStringLiteral("Nur Fehlzeiten auflisten,\r\ndie innerhalb des ausgewählten Zeitraums liegen");
} // namespace

// One callback shared by all windows of this type, returned by reference so that it can be
// assigned from outside. It is created at the first call.
TfrmUebersichtFehlzeiten::TDruckzentrale &TfrmUebersichtFehlzeiten::Druckzentrale()
{
    static TDruckzentrale seam;
    return seam;
}

TfrmUebersichtFehlzeiten::TfrmUebersichtFehlzeiten(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUebersichtFehlzeiten"));
    setWindowTitle(QStringLiteral("Gesamtübersicht Fehlzeiten"));
    auto *haupt = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    haupt->addWidget(lbTitel);

    auto *oben = new QHBoxLayout;
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbKlassen->setMinimumWidth(120);
    oben->addWidget(cbKlassen);
    auto datum = [this](const char *name) {
        auto *d = ui::newDateEdit(QLatin1String(name), this);
        d->setToolTip(kZeitraumHinweis);
        // Connected for each box as it is made, while the other box and the grid may not exist
        // yet. FillUebersicht uses them all, so no date may be set before the constructor is done.
        connect(d, &QDateEdit::dateChanged, this, &TfrmUebersichtFehlzeiten::FillUebersicht);
        return d;
    };
    eDatumVon = datum("eDatumVon");
    eDatumBis = datum("eDatumBis");
    oben->addWidget(new QLabel(QStringLiteral("Zeitraum"), this));
    oben->addWidget(eDatumVon);
    oben->addWidget(new QLabel(QStringLiteral("bis"), this));
    oben->addWidget(eDatumBis);
    oben->addStretch();
    haupt->addLayout(oben);

    sgFehlzeiten = new ui::StringGrid(this);
    sgFehlzeiten->setObjectName(QStringLiteral("sgFehlzeiten"));
    sgFehlzeiten->grid()->setGridSize(1, 7);
    sgFehlzeiten->grid()->setFixed(1, 0);
    // The order of the six sum columns is fixed: FillUebersicht writes Summen into them by
    // position, excused before unexcused for days, hours and late arrivals.
    sgFehlzeiten->grid()->setRowCells(0, {QStringLiteral("Klasse"), QStringLiteral("FTG  E"), QStringLiteral("FTG  UE"),
                                          QStringLiteral("FST  E"), QStringLiteral("FST  UE"), QStringLiteral("VSP E"),
                                          QStringLiteral("VSP UE")});
    sgFehlzeiten->grid()->setColorCallback([](int, int col, bool, ui::StringGridModel::Colors &farben) {
        if (col > 0)
            farben.alignment = Qt::AlignCenter;
    });
    haupt->addWidget(sgFehlzeiten, 1);

    auto *summen = new QGridLayout;
    auto summe = [this, summen](const char *name, const QString &text, int row) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        summen->addWidget(new QLabel(text, this), row, 0);
        summen->addWidget(l, row, 1);
        return l;
    };
    lbFTG = summe("lbFTG", QStringLiteral("Fehltage   (E/UE)"), 0);
    lbFST = summe("lbFST", QStringLiteral("Fehlstunden"), 1);
    lbVSP = summe("lbVSP", QStringLiteral("Verspätungen"), 2);
    summen->addWidget(new QLabel(QStringLiteral("FTG = Fehltage   FST = Fehlstunden  VSP = Verspätungen  \n"
                                                "(E = entschuldigt  UE = unentschuldigt)"),
                                 this),
                      0, 2, 3, 1);
    summen->setColumnStretch(2, 1);
    haupt->addLayout(summen);

    auto *unten = new QHBoxLayout;
    btFehlzeitenInZeugnis = ZLButton(QStringLiteral("Übernahme in Zeugnisse"), QStringLiteral("btFehlzeitenInZeugnis"),
                                     this, QStringLiteral("Fehlzeiten in aktuelle Zeugnisformulare übernehmen"));
    btPrint = ZLButton(QStringLiteral("Drucken"), QStringLiteral("btPrint"), this,
                       QStringLiteral("Listen und Formulare drucken"));
    SpeedButton4 = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("SpeedButton4"), this);
    btnOK = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btnOK"), this);
    unten->addWidget(btFehlzeitenInZeugnis);
    unten->addWidget(btPrint);
    unten->addWidget(SpeedButton4);
    unten->addStretch();
    unten->addWidget(btnOK);
    haupt->addLayout(unten);

    // Looked up once, when the window is built: a callback set later does not enable the button of
    // a window that exists already.
    btPrint->setEnabled(bool(Druckzentrale()));
    connect(cbKlassen, &QComboBox::currentIndexChanged, this, &TfrmUebersichtFehlzeiten::FillUebersicht);
    connect(btFehlzeitenInZeugnis, &QPushButton::clicked, this, &TfrmUebersichtFehlzeiten::btFehlzeitenInZeugnisClick);
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (Druckzentrale())
            Druckzentrale()(this, QStringLiteral("Fehlzeiten"));
    });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Übersicht Schulversäumnisse"),
            QStringLiteral(
                "<b>Fehltage, Fehlstunden, Verspätungen</b><br><br>In diesem Fenster erhalten Sie eine Übersicht über "
                "sämtliche Schulversäumnisse der gesamten Schule oder einzelner Klassen<br><br>Fehltagen, Fehlstunden "
                "und Verspätungen können im Laufe des Schuljahrs bei den Schülerdaten eingetragen werden "
                "(Schüler>Schülerdaten>Fehlzeiten)<br><br>Durch Klick auf den Schalter \"Übernahme in Zeugnisse\" "
                "lassen sich die Summen der Fehlzeiten vor dem Ausdruck in die aktuellen Zeugnisformulare "
                "übernehmen."),
            QStringLiteral("I"));
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 560);
}

bool TfrmUebersichtFehlzeiten::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmUebersichtFehlzeiten::Vorbereiten()
{
    // The school entry is in the list before the classes are read, so the box is usable even when
    // that read fails.
    QStringList klassen{kSchule};
    try {
        klassen << SchuelerKlassen(FDB);
    } catch (const db::Error &e) {
        // A lost connection is said once here; the table below meets it too and says nothing more.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Fehlzeiten werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Fehler: Klassenliste"), MsgText(e.message()), QStringLiteral("W"));
    }
    const QDate heute = os::Clock::today();
    // Each end falls back on its own: with only the first school day of the half-year known, the
    // range runs from that day to SchuljahrEnd(heute).
    const QDate von = gSchule && gSchule->DatErsterSchultagHJ.isValid() ? gSchule->DatErsterSchultagHJ
                                                                         : SchuljahrBegin(heute);
    const QDate bis = gSchule && gSchule->DatLetzterSchultagHJ.isValid() ? gSchule->DatLetzterSchultagHJ
                                                                          : SchuljahrEnd(heute);
    {
        // Filling the box and setting two dates would each run FillUebersicht, partly with a
        // half-set range. Blocked, they lead to the one read below; the inner block ends before
        // it, so later input gets through.
        const QSignalBlocker b1(cbKlassen), b2(eDatumVon), b3(eDatumBis);
        cbKlassen->clear();
        cbKlassen->addItems(klassen);
        cbKlassen->setCurrentIndex(0);
        eDatumVon->setDate(von);
        eDatumBis->setDate(bis);
    }
    FillUebersicht();
}

void TfrmUebersichtFehlzeiten::setZeitraum(const QDate &von, const QDate &bis)
{
    {
        // Unblocked, the first setDate would read the new start with the old end. The chosen class
        // stays as it is.
        const QSignalBlocker b2(eDatumVon), b3(eDatumBis);
        eDatumVon->setDate(von);
        eDatumBis->setDate(bis);
    }
    FillUebersicht();
}

void TfrmUebersichtFehlzeiten::FillUebersicht()
{
    const QDate von = eDatumVon->date(), bis = eDatumBis->date();
    lbTitel->setText(QStringLiteral("Fehlzeiten im Zeitraum  ") + von.toString(QStringLiteral("dd.MM.yyyy")) +
                     QStringLiteral(" - ") + bis.toString(QStringLiteral("dd.MM.yyyy")));
    // Index 0 is the school entry and -1 an empty box; both give an empty klasse, which means the
    // whole school from here on.
    const QString klasse = cbKlassen->currentIndex() <= 0 ? QString() : cbKlassen->currentText();
    ui::StringGridModel *g = sgFehlzeiten->grid();
    g->clearDataRows();
    g->setCell(0, 0, klasse.isEmpty() ? QStringLiteral("Klasse") : QStringLiteral("Schüler"));
    const int breite = klasse.isEmpty() ? 60 : 50;
    sgFehlzeiten->setGridColumnWidth(0, klasse.isEmpty() ? 120 : 220);
    for (int c = 1; c < 7; ++c)
        sgFehlzeiten->setGridColumnWidth(c, breite);
    TFehlzeitenUebersicht u;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        u = FehlzeitenUebersicht(FDB, klasse, von, bis,
                                 dmData && dmData->IndexSchueler == QLatin1String("ixGeschlecht"));
        QApplication::restoreOverrideCursor();
    } catch (const db::Error &e) {
        QApplication::restoreOverrideCursor();
        // Nothing of an earlier range stays under the new title.
        g->setGridSize(2, 7);
        // Dashes tell a failed read from a real total of zero.
        for (QLabel *l : {lbFTG, lbFST, lbVSP})
            l->setText(QStringLiteral("-/-"));
        if (VerbindungVerlorenMelden(this, e, QStringLiteral("Die Fehlzeiten werden nicht angezeigt.")))
            return;
        ShowMessageDialog(this, QStringLiteral("Fehler 301"),
                          QStringLiteral("Fehler 301: Fehlzeiten konnte nicht gelesen werden.<br><br>Bitte führen Sie die "
                                         "Reparaturfunktion aus (Datei>Datensicherung>Reparieren).<br><br>") +
                              MsgText(e.message()),
                          QStringLiteral("W"));
        return;
    }
    // One row more than the data for the headings, which is why r starts at 1: 25 pupils make 26
    // rows, filled from 1 to 25.
    g->setGridSize(int(u.Zeilen.size()) + 1, 7);
    int r = 1;
    for (const TFehlzeitenZeile &z : std::as_const(u.Zeilen)) {
        QStringList zellen{klasse.isEmpty() ? QStringLiteral("  ") + z.Klasse
                                            : z.Name + QStringLiteral(", ") + z.Vorname};
        for (double s : z.Summen)
            zellen << FehlzeitZelle(s);
        g->setRowCells(r++, zellen);
    }
    // Without data the size above is 0 + 1 = 1; the grid is raised to two rows, so an empty row
    // stands below the headings.
    if (g->gridRows() < 2)
        g->setGridSize(2, 7);
    // The totals come with the result and are not added up here; their six values pair up in the
    // order of the grid columns.
    lbFTG->setText(FehlzeitSummeText(u.Summen[0], u.Summen[1]));
    lbFST->setText(FehlzeitSummeText(u.Summen[2], u.Summen[3]));
    lbVSP->setText(FehlzeitSummeText(u.Summen[4], u.Summen[5]));
}

// Two gates come before the take-over: CheckPWAdmin() has to agree, and the database must be
// writable. Without gProg or that consent the click ends with no message from here; a read-only
// database is explained.
void TfrmUebersichtFehlzeiten::btFehlzeitenInZeugnisClick()
{
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    if (gProg->ReadOnly) {
        ShowPlainMessage(
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    const QString klasse = cbKlassen->currentIndex() <= 0 ? QString() : cbKlassen->currentText();
    TfrmFehlzeitenAlleZeugnisse window(FDB, this);
    // The other window gets the range in view before it opens. It lives on the stack and ends with
    // this call, and the overview is not read again afterwards.
    window.setZeitraum(eDatumVon->date(), eDatumBis->date());
    window.Execute(klasse);
}
