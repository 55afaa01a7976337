/*
 * Builds and runs the dialog that writes selected school data into a password-protected exchange
 * file and reads such files back into the database. Vorbereiten fills the selection lists, and
 * UpdateSelectionCount turns the chosen entries into FSchulform, FStufe and FKlasse, which both
 * export handlers hand on through exportVorbereiten. The handlers for export and import switch to
 * the log page with logLeeren before work starts, and the worker objects report their lines
 * through OnLog. FExportDir is shared by the save dialog, the open dialog and the volume
 * notifications, so each of them can move the folder the next file dialog starts in.
 */
#include "exchange/fDatenaustausch.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLRTFMessageWPT.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/fDatenaustauschDLGImport.h"
#include "exchange/fImportMessage.h"
#include "grades/fDatenLoeschen.h"
#include "grades/fVSVersetzung.h"
#include "platform/db/Connection.h"
#include "platform/os/VolumeWatcher.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kKeineTeile =
    QStringLiteral("Bitte kreuzen Sie zunächst an, welche Daten in die Datei eingefügt werden sollen.");

// Fills one selection list with fixed entries first and the distinct values of a Schueler column
// after them. The fixed entries survive a database error, so index 0 exists in either case and the
// window stays usable with "<Alle>" alone.
void fuellen(QComboBox *box, const QString &spalte, const QStringList &vorne)
{
    QStringList werte;
    try {
        DistinctFieldValues(QStringLiteral("Schueler"), spalte, werte, QStringLiteral("<kein Leerstring>"),
                            false);
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(box->window(), e, QStringLiteral("Die Auswahllisten werden nicht angezeigt."));
        // DistinctFieldValues may have stored some values before it threw; dropping them prevents
        // a half-filled list from looking complete.
        werte.clear();
    }
    box->clear();
    box->addItems(vorne + werte);
    // Setting the index by code does not emit activated, so refilling a box does not recount the
    // pupils. Vorbereiten calls UpdateSelectionCount itself once the three boxes are filled.
    box->setCurrentIndex(0);
}

} // namespace

// Builds all pages and connections but reads no school data; the list values, labels and counts
// come from Vorbereiten, which execute runs before showing the window. The widgets get a Qt parent
// and are deleted with the dialog.
TfrmDatenaustausch::TfrmDatenaustausch(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDatenaustausch"));
    setWindowTitle(QLatin1Char(' ') + (gProg ? gProg->PName : QString()));
    // Without gProg the folder for the school's own report forms stays empty, and export and
    // import both receive that empty path.
    if (gProg)
        FFormularOrdner = gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare");
    FDesktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenaustausch innerhalb der Schule"),
                                  QStringLiteral("lbTitel"), 1.3, this));
    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));
    haupt->addWidget(pgc, 1);

    // --- export page
    tbsExport = ZLPage(pgc, QStringLiteral("tbsExport"), QStringLiteral("Daten weitergeben"));
    auto *ex = new QGridLayout(tbsExport);
    ex->addWidget(
        ZLTextLabel(QStringLiteral(
                  "Wenn Sie eigene Daten an Anwender anderer ZLS Programme weitergeben möchten, können "
                  "Sie diese in eine \"Datenaustauschdatei\" speichern. Kreuzen Sie an, welche Daten die "
                  "Datei enthalten soll und klicken Sie dann auf [Datei speichern]."),
              QStringLiteral("lbExportInfo"), tbsExport),
        0, 0, 1, 4);
    ex->addWidget(ZLTextLabel(QStringLiteral("Schulform"), QStringLiteral("lbSchulform"), tbsExport), 1, 0);
    cbSchuelerSchulform = new QComboBox(tbsExport);
    cbSchuelerSchulform->setObjectName(QStringLiteral("cbSchuelerSchulform"));
    ex->addWidget(cbSchuelerSchulform, 2, 0);
    ex->addWidget(ZLTextLabel(QStringLiteral("Stufe"), QStringLiteral("lbStufe"), tbsExport), 1, 1);
    cbSchuelerStufe = new QComboBox(tbsExport);
    cbSchuelerStufe->setObjectName(QStringLiteral("cbSchuelerStufe"));
    ex->addWidget(cbSchuelerStufe, 2, 1);
    lbGruppenbezeichnung = ZLTextLabel(QStringLiteral("Klasse"), QStringLiteral("lbGruppenbezeichnung"), tbsExport);
    // The text is later replaced by the school's own Gruppenbezeichnung; plain format keeps
    // characters such as "<" in it from being read as markup.
    lbGruppenbezeichnung->setTextFormat(Qt::PlainText);
    ex->addWidget(lbGruppenbezeichnung, 1, 2);
    cbSchuelerKlasse = new QComboBox(tbsExport);
    cbSchuelerKlasse->setObjectName(QStringLiteral("cbSchuelerKlasse"));
    ex->addWidget(cbSchuelerKlasse, 2, 2);
    lbAnzSchueler = ZLTextLabel(QString(), QStringLiteral("lbAnzSchueler"), tbsExport);
    ex->addWidget(lbAnzSchueler, 2, 3);
    for (QComboBox *box : {cbSchuelerSchulform, cbSchuelerStufe, cbSchuelerKlasse}) {
        box->setMaxVisibleItems(20);
        // activated is sent only for a choice made by the user, which is why a programmatic refill
        // must be followed by an explicit UpdateSelectionCount.
        connect(box, &QComboBox::activated, this, &TfrmDatenaustausch::UpdateSelectionCount);
    }
    ex->addWidget(ZLTextLabel(QStringLiteral("Folgende Daten in Datenaustauschdatei einfügen:"),
                        QStringLiteral("lbTeile"), tbsExport),
                  3, 0, 1, 4);
    cbSchuelerdaten =
        ZLCheckBox(QStringLiteral(" Schülerstammdaten"), QStringLiteral("cbSchuelerdaten"), tbsExport, true);
    cbZeugnisse = ZLCheckBox(QStringLiteral(" Zeugnisse aktuelles Halbjahr"), QStringLiteral("cbZeugnisse"),
                           tbsExport, true);
    cbVorzeugnisse = ZLCheckBox(QStringLiteral(" Zusätzlich alle Vorzeugnisse"),
                              QStringLiteral("cbVorzeugnisse"), tbsExport);
    cbEinzelnoten = ZLCheckBox(QStringLiteral(" Einzelfachnoten"), QStringLiteral("cbEinzelnoten"), tbsExport);
    cbEinzelnotenNotensammlung = ZLCheckBox(QStringLiteral(" Noten sind in Notensammlung eingetragen"),
                                          QStringLiteral("cbEinzelnotenNotensammlung"), tbsExport);
    cbEinzelnotenFormular = ZLCheckBox(QStringLiteral(" Noten sind in Zeugnisformulare eingetragen"),
                                     QStringLiteral("cbEinzelnotenFormular"), tbsExport);
    cbDokumente =
        ZLCheckBox(QStringLiteral(" Dokumentensammlung und Notizen"), QStringLiteral("cbDokumente"), tbsExport);
    cbFehlzeiten = ZLCheckBox(QStringLiteral(" Fehlzeiten"), QStringLiteral("cbFehlzeiten"), tbsExport);
    cbSchuldaten =
        ZLCheckBox(QStringLiteral(" Schuldaten • Einstellungen • Zeugniskopf • Eigene Zeugnisformulare"),
                 QStringLiteral("cbSchuldaten"), tbsExport, true);
    cbTextbausteine =
        ZLCheckBox(QStringLiteral(" Textbausteinsammlung"), QStringLiteral("cbTextbausteine"), tbsExport);
    const QList<QCheckBox *> alle = {
        cbSchuelerdaten,       cbZeugnisse, cbVorzeugnisse, cbEinzelnoten, cbEinzelnotenNotensammlung,
        cbEinzelnotenFormular, cbDokumente, cbFehlzeiten,   cbSchuldaten,  cbTextbausteine};
    // Row counter for the rest of the grid. The ten check boxes take rows 4 to 13, the password
    // fields row 14, the name row 15 and the save button row 16. A box added to the list shifts
    // everything below it without further changes.
    int zeile = 4;
    for (QCheckBox *cb : alle) {
        const bool eingerueckt =
            cb == cbVorzeugnisse || cb == cbEinzelnotenNotensammlung || cb == cbEinzelnotenFormular;
        // Dependent options start one column further right and span three columns instead of four,
        // so both kinds end at the same right edge of the four-column grid.
        ex->addWidget(cb, zeile++, eingerueckt ? 1 : 0, 1, eingerueckt ? 3 : 4);
        // clicked is not emitted by setChecked, so UpdateExportSwitches can tick other boxes
        // without being called again from within itself.
        connect(cb, &QCheckBox::clicked, this, &TfrmDatenaustausch::UpdateExportSwitches);
    }
    ex->addWidget(ZLTextLabel(QStringLiteral("Dateikennwort"), QStringLiteral("lbPasswort"), tbsExport), zeile, 0);
    ePasswort = new QLineEdit(tbsExport);
    ePasswort->setObjectName(QStringLiteral("ePasswort"));
    ePasswort->setEchoMode(QLineEdit::Password);
    ex->addWidget(ePasswort, zeile, 1);
    ePasswortWiederholung = new QLineEdit(tbsExport);
    ePasswortWiederholung->setObjectName(QStringLiteral("ePasswortWiederholung"));
    ePasswortWiederholung->setEchoMode(QLineEdit::Password);
    ePasswortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    // The counter advances only with the last widget of a row; the label and the first password
    // field before it must use the same value.
    ex->addWidget(ePasswortWiederholung, zeile++, 2);
    ex->addWidget(ZLTextLabel(QStringLiteral("Name (Kürzel)"), QStringLiteral("lbErsteller"), tbsExport), zeile, 0);
    eErstellername = new QLineEdit(tbsExport);
    eErstellername->setObjectName(QStringLiteral("eErstellername"));
    ex->addWidget(eErstellername, zeile++, 1);
    lbHalbjahr = ZLTextLabel(QString(), QStringLiteral("lbHalbjahr"), tbsExport);
    ex->addWidget(lbHalbjahr, zeile, 0, 1, 2);
    btSave = ZLButton(QStringLiteral(" Datei speichern"), QStringLiteral("btSave"), tbsExport);
    ex->addWidget(btSave, zeile, 3);
    // The stretch goes to the empty row beneath the save button, so spare height collects there
    // and does not spread the rows above.
    ex->setRowStretch(zeile + 1, 1);

    // --- import page
    tbsImport = ZLPage(pgc, QStringLiteral("tbsImport"), QStringLiteral("Daten einlesen"));
    auto *im = new QVBoxLayout(tbsImport);
    im->addWidget(
        ZLTextLabel(QStringLiteral(
                  "Wenn Sie eine \"Datenaustauschdatei\" mit Daten erhalten haben, können Sie diese hier "
                  "in die \r\neigene Datenbank einlesen. \r\n\r\nKlicken Sie auf [Datei öffnen], um die "
                  "Datei auszuwählen.\r\n"),
              QStringLiteral("lbImportInfo"), tbsImport));
    btImport = ZLButton(QStringLiteral("Datei öffnen"), QStringLiteral("btImport"), tbsImport);
    im->addWidget(btImport, 0, Qt::AlignLeft);
    im->addWidget(
        ZLTextLabel(QStringLiteral(
                  "Wichtig:   (Vorbereitung)\r\n\r\nVor dem Einlesen von neuen Schülern, sollten Sie alte "
                  "Daten löschen oder Schüler, die die Schule \r\nverlassen haben, als Abgänger "
                  "aussortieren (Klasse=<AB>), damit diese nicht mit den neuen \r\nSchülern vermischt "
                  "werden.\r\n\r\nBitte legen Sie vor dem Einlesen von fremden Daten immer eine aktuelle "
                  "Datensicherung Ihrer eigenen Datenbank an."),
              QStringLiteral("lbVorbereitung"), tbsImport));
    auto *werkzeuge = new QHBoxLayout;
    btBackup = ZLButton(QStringLiteral(" Datensicherung"), QStringLiteral("btBackup"), tbsImport);
    btTools = ZLButton(QStringLiteral(" Vorbereitung"), QStringLiteral("btTools"), tbsImport);
    werkzeuge->addWidget(btBackup);
    werkzeuge->addWidget(btTools);
    werkzeuge->addStretch(1);
    im->addLayout(werkzeuge);
    im->addStretch(1);
    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    QAction *sicherung = pmnuTools->addAction(QStringLiteral("Vor dem Einlesen Datensicherung anlegen..."));
    pmnuTools->addSeparator();
    QAction *abgaenger = pmnuTools->addAction(QStringLiteral("Vor dem Einlesen Abgänger aussortieren..."));
    QAction *loeschen = pmnuTools->addAction(QStringLiteral("Vor dem Einlesen alte Daten löschen..."));
    // Shared by the button and the menu entry so that both start the same backup; without dmData
    // neither does anything.
    auto backup = [] {
        if (dmData)
            dmData->DBAutoBackup();
    };
    connect(btBackup, &QPushButton::clicked, this, backup);
    connect(sicherung, &QAction::triggered, this, backup);
    connect(btTools, &QPushButton::clicked, this,
            [this] { pmnuTools->popup(btTools->mapToGlobal(QPoint(0, 40))); });
    // Sorting out leavers changes pupil data, so it needs the administrator password first. A
    // missing gProg counts as a refusal because there is then nobody to ask. The deletion entry
    // below follows the same rule.
    connect(abgaenger, &QAction::triggered, this, [this] {
        if (!gProg || !gProg->CheckPWAdmin())
            return;
        TfrmVSVersetzung w(FDB, this);
        w.execute();
    });
    connect(loeschen, &QAction::triggered, this, [this] {
        if (!gProg || !gProg->CheckPWAdmin())
            return;
        TfrmDatenLoeschen w(FDB, this);
        w.Execute(QStringLiteral("Schueler"), QString(), 0, QString());
    });

    // --- log page, without a tab of its own
    tbsMessage = new QWidget(pgc);
    tbsMessage->setObjectName(QStringLiteral("tbsMessage"));
    auto *ms = new QVBoxLayout(tbsMessage);
    eMessage = new QPlainTextEdit(tbsMessage);
    eMessage->setObjectName(QStringLiteral("eMessage"));
    eMessage->setReadOnly(true);
    ms->addWidget(eMessage);
    // The tab bar still paints the text of a hidden current tab, squeezed above the
    // visible tabs: the log page carries its name as the page's title only.
    pgc->addTab(tbsMessage, QString());
    tbsMessage->setWindowTitle(QStringLiteral("Hinweise"));
    // The index is the position of the log page behind the export and import pages. A page
    // inserted before it would require a new index here, otherwise a different tab would be
    // hidden.
    pgc->setTabVisible(2, false);

    // --- foot
    auto *fuss = new QHBoxLayout;
    btHelp = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("btHelp"), this);
    lbUSBDrive = ZLTextLabel(QString(), QStringLiteral("lbUSBDrive"), this);
    btExportAlleKlassen =
        ZLButton(QStringLiteral(" Alle Klassen"), QStringLiteral("btExportAlleKlassen"), this);
    btnOK = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btnOK"), this);
    fuss->addWidget(btHelp);
    lbUSBDrive->setTextFormat(Qt::PlainText);
    fuss->addWidget(lbUSBDrive, 1);
    fuss->addWidget(btExportAlleKlassen);
    fuss->addWidget(btnOK);
    haupt->addLayout(fuss);
    // Both export buttons start disabled; UpdateExportSwitches enables them once at least one kind
    // of data is ticked.
    btSave->setEnabled(false);
    btExportAlleKlassen->setEnabled(false);

    connect(btSave, &QPushButton::clicked, this, &TfrmDatenaustausch::btSaveClick);
    connect(btExportAlleKlassen, &QPushButton::clicked, this, &TfrmDatenaustausch::btExportAlleKlassenClick);
    connect(btImport, &QPushButton::clicked, this, &TfrmDatenaustausch::btImportClick);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoDatenaustausch"), QStringLiteral(" Hilfe")); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Ties the two page-specific buttons to their page. On the log page neither condition holds,
    // so both disappear as soon as logLeeren switches there. The connection is made after the
    // pages were added, so the initial state has to be set in Vorbereiten.
    connect(pgc, &QTabWidget::currentChanged, this, [this] {
        btExportAlleKlassen->setVisible(pgc->currentWidget() == tbsExport);
        btTools->setVisible(pgc->currentWidget() == tbsImport);
    });

    // The watcher is connected for the life of the dialog, so drives are also noticed while no
    // file dialog is open.
    FVolumes = os::CreateVolumeWatcher();
    connect(FVolumes.get(), &os::VolumeWatcher::arrived, this, &TfrmDatenaustausch::VolumeArrived);
    connect(FVolumes.get(), &os::VolumeWatcher::removed, this, &TfrmDatenaustausch::VolumeRemoved);
    resize(720, 640);
}

// Defined here, where os::VolumeWatcher is a complete type, as a smart pointer such as FVolumes
// needs for deleting its object.
TfrmDatenaustausch::~TfrmDatenaustausch() = default;

// Brings the window to the current state of the school and the database. Without gSchule the year
// and half-year fields keep their values and the check boxes their general captions; the lists are
// filled all the same.
void TfrmDatenaustausch::Vorbereiten()
{
    if (gSchule) {
        FSJ = SchuljahrStartYear(gSchule->Schuljahr);
        FHJ = gSchule->Halbjahr;
        if (!gSchule->Gruppenbezeichnung.isEmpty())
            lbGruppenbezeichnung->setText(gSchule->Gruppenbezeichnung);
        // Holds only the tail of a caption; the opening bracket is in the two texts below. With
        // FHJ 1 and Schuljahr "2023/24" the first box reads " Komplette Zeugnisse (1. HJ
        // 2023/24)".
        const QString hj =
            QString::number(FHJ) + QStringLiteral(". HJ ") + gSchule->Schuljahr + QLatin1Char(')');
        cbZeugnisse->setText(QStringLiteral(" Komplette Zeugnisse (") + hj);
        cbEinzelnoten->setText(QStringLiteral(" Einzelfachnoten (") + hj);
    }
    lbHalbjahr->clear();
    fuellen(cbSchuelerSchulform, QStringLiteral("Schulform"), {QStringLiteral("<Alle>")});
    fuellen(cbSchuelerStufe, QStringLiteral("Stufe"), {QStringLiteral("<Alle>")});
    fuellen(cbSchuelerKlasse, QStringLiteral("Klasse"), {QStringLiteral("<Alle>"), QStringLiteral("<M>")});
    // Must follow the filling of all three boxes, because it reads their current texts.
    UpdateSelectionCount();
    btExportAlleKlassen->setVisible(pgc->currentWidget() == tbsExport);
    btTools->setVisible(pgc->currentWidget() == tbsImport);
    UpdateExportSwitches();
}

// The argument is ignored. The result tells only how the window was closed: true for the close
// button, false for Escape or a reject from VolumeRemoved. It says nothing about whether data were
// exchanged.
bool TfrmDatenaustausch::execute(const QString &)
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Reads the three boxes into the selection fields and shows how many pupils match. The export uses
// these fields and not the boxes, so they must be current before exportVorbereiten runs.
void TfrmDatenaustausch::UpdateSelectionCount()
{
    FSchulform = OhneAlle(cbSchuelerSchulform->currentText());
    // "<Alle>" is not a number, so toInt yields 0 and that value stands for the entry covering all
    // levels; "3" yields 3.
    FStufe = cbSchuelerStufe->currentText().toInt();
    FKlasse = OhneAlle(cbSchuelerKlasse->currentText());
    const int n = SchuelerAnzahlOderNull(FSchulform, FStufe, FKlasse);
    lbAnzSchueler->setText(QString::number(n) + QStringLiteral(" Schüler"));
    UpdateExportSwitches();
}

// First enforces the dependencies between the boxes, then enables the export buttons. Unticking
// cbZeugnisse while cbVorzeugnisse is still ticked therefore sets it again at once; the dependent
// box has to be cleared first.
void TfrmDatenaustausch::UpdateExportSwitches()
{
    if (cbVorzeugnisse->isChecked())
        cbZeugnisse->setChecked(true);
    if (cbEinzelnotenNotensammlung->isChecked() || cbEinzelnotenFormular->isChecked())
        cbEinzelnoten->setChecked(true);
    // cbVorzeugnisse is absent from the list because it has just forced cbZeugnisse on, which is
    // counted.
    bool an = false;
    for (QCheckBox *cb :
         {cbSchuelerdaten, cbZeugnisse, cbEinzelnoten, cbEinzelnotenFormular, cbEinzelnotenNotensammlung,
          cbFehlzeiten, cbDokumente, cbTextbausteine, cbSchuldaten})
        an = an || cb->isChecked();
    btSave->setEnabled(an);
    btExportAlleKlassen->setEnabled(an);
}

void TfrmDatenaustausch::log(const QString &zeile)
{
    eMessage->appendPlainText(zeile);
}

// Starts a new log and makes its page visible. An export or import then runs within the same event
// handler, so repaint is needed to draw the switched page now; an ordinary update would wait until
// control returns to the event loop.
void TfrmDatenaustausch::logLeeren()
{
    eMessage->clear();
    pgc->setCurrentWidget(tbsMessage);
    repaint();
}

// Copies the selection, year and ticked parts into the export object, which from then on is
// independent of the window. The pupil selection comes from the fields last set, not from the
// boxes.
void TfrmDatenaustausch::exportVorbereiten(TDatenaustauschExport &ex) const
{
    ex.FSchulform = FSchulform;
    ex.FStufe = FStufe;
    ex.FKlasse = FKlasse;
    ex.FSJ = FSJ;
    ex.FHJ = FHJ;
    ex.FErstellername = eErstellername->text().trimmed();
    ex.FFormularOrdner = FFormularOrdner;
    TAustauschTeile &t = ex.Teile;
    t.Schuelerdaten = cbSchuelerdaten->isChecked();
    t.Zeugnisse = cbZeugnisse->isChecked();
    t.Vorzeugnisse = cbVorzeugnisse->isChecked();
    t.Einzelnoten = cbEinzelnoten->isChecked();
    t.EinzelnotenNotensammlung = cbEinzelnotenNotensammlung->isChecked();
    t.EinzelnotenFormular = cbEinzelnotenFormular->isChecked();
    t.Dokumente = cbDokumente->isChecked();
    t.Fehlzeiten = cbFehlzeiten->isChecked();
    t.Schuldaten = cbSchuldaten->isChecked();
    t.Textbausteine = cbTextbausteine->isChecked();
}

// Returns the password only if it is filled in and repeated identically; every refusal shows a
// message and returns an empty string, so callers need to test only isEmpty. The texts are
// compared as typed: "abc" and "abc " do not match, since spaces are not trimmed. An empty first
// field gives the no-password notice even if the repetition is filled.
QString DateikennwortPruefen(QWidget *owner, const QString &kennwort, const QString &wiederholung,
                             const QString &ohneKennwort)
{
    if (kennwort.isEmpty()) {
        ShowMessageDialog(owner, QStringLiteral("Hinweis Datenschutz"), ohneKennwort, QStringLiteral("W"));
        return QString();
    }
    if (kennwort != wiederholung) {
        ShowMessageDialog(
            owner, QStringLiteral("Hinweis Datenschutz"),
            QStringLiteral("Die beiden eingegebenen Kennwörter stimmen nicht überein.<br><br>Bitte geben Sie "
                           "das Dateikennwort in beiden Feldern gleich ein."),
            QStringLiteral("W"));
        return QString();
    }
    return kennwort;
}

// Common entry check for both exports. The button's enabled state serves as the record of whether
// any part is ticked, so the rule stays in UpdateExportSwitches alone.
QString TfrmDatenaustausch::kennwort(const QWidget *knopf)
{
    if (!knopf->isEnabled()) {
        ShowMessageDialog(this, QString(), kKeineTeile);
        return QString();
    }
    return DateikennwortPruefen(
        this, ePasswort->text(), ePasswortWiederholung->text(),
        QStringLiteral("<b>Sie haben kein \"Dateikennwort\" eingegeben.</b><br><br>Ohne Kennwort würde "
                       "die Datenaustauschdatei unverschlüsselt gespeichert und könnte auch von "
                       "unberechtigten Personen gelesen werden. Deshalb wird sie nur mit Kennwort "
                       "gespeichert.<br><br>Bitte geben Sie ein Dateikennwort ein und wiederholen Sie es "
                       "im Feld daneben."));
}

// Saves one file for the current selection. The password is checked before the file dialog, so
// nobody picks a name for an export that cannot start. Returns false on a refusal, a cancelled
// dialog or a failed write.
bool TfrmDatenaustausch::btSaveClick()
{
    const QString k = kennwort(btSave);
    if (k.isEmpty())
        return false;
    // The fields may differ from the boxes, because btExportAlleKlassenClick overwrites them after
    // its run. They are read again before FKlasse enters the suggested file name and the export.
    UpdateSelectionCount();
    QString datei = ui::Presenter::instance().saveFileName(
        this,
        {QStringLiteral("Datenaustauschdaten speichern unter"),
         QDir(FExportDir)
             .filePath(TDatenaustauschExport::Dateiname(FSJ, FHJ, eErstellername->text().trimmed(), FKlasse)),
         QStringLiteral("Datenaustauschdatei (*.kvdat)")});
    if (datei.isEmpty())
        return false;
    // Only a name without a suffix is completed: "Klasse3" becomes "Klasse3.kvdat", while
    // "Klasse3.dat" is kept as entered.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".kvdat");
    FExportDir = QFileInfo(datei).absolutePath();
    logLeeren();
    TDatenaustauschExport ex(FDB);
    exportVorbereiten(ex);
    ex.OnLog = [this](const QString &z) { log(z); };
    const bool ok = ex.WriteExchangeFile(datei, k);
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Datenaustauschdatei"),
                          QStringLiteral("Die Datei \"") + MsgText(QFileInfo(datei).fileName()) +
                              QStringLiteral("\" wurde nicht gespeichert. Näheres steht im Protokoll."),
                          QStringLiteral("W"));
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return ok;
}

// Writes the class files into a fixed folder on the desktop, so no file dialog appears.
// Confirmation comes first, then the password check, and only then is the log page shown.
bool TfrmDatenaustausch::btExportAlleKlassenClick()
{
    if (ShowQuestionDialog(
            this, QStringLiteral("Datenaustauschdateien für alle Klassen"),
            QStringLiteral(
                "<b>Möchten Sie automatisch eine eigene Datenaustauschdatei für jede Klasse "
                "erstellen?</b><br><br>(Zur Weitergabe von Schülerstammdaten, Schuldaten, "
                "Textbausteinsammlung und den vorbereiteten leeren Zeugnissen vom Schulbüro an die "
                "Klassen- und Fachlehrer)"),
            QStringLiteral("Datenaustauschdateien erstellen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    const QString k = kennwort(btExportAlleKlassen);
    if (k.isEmpty())
        return false;
    TDatenaustauschExport ex(FDB);
    exportVorbereiten(ex);
    ex.OnLog = [this](const QString &z) { log(z); };
    const QString ordner = QDir(FDesktopDir).filePath(QStringLiteral("KV7-Datenaustausch"));
    logLeeren();
    const TDatenaustauschExport::KlassenErgebnis e = ex.AlleKlassen(ordner, k);
    // The run changes the selection held in the export object, and its final state is taken over
    // here. The combo boxes keep their entries, so fields and boxes can disagree until the next
    // UpdateSelectionCount.
    FSchulform = ex.FSchulform;
    FStufe = ex.FStufe;
    FKlasse = ex.FKlasse;
    // Nothing written and nothing failed means there was no class to process; the method ends
    // without a success message.
    if (e.Geschrieben.isEmpty() && e.Fehlgeschlagen.isEmpty())
        return false;
    // One failed class is enough for false, even if others were written: with nine files written
    // and one failed, the message names the one and the folder is not opened.
    if (!e.Fehlgeschlagen.isEmpty()) {
        ShowMessageDialog(
            this, QStringLiteral("Datenaustauschdateien für alle Klassen"),
            QStringLiteral(
                "Für folgende Klassen konnte keine Datenaustauschdatei gespeichert werden:<br><br>") +
                MsgText(e.Fehlgeschlagen.join(QStringLiteral(", "))) +
                QStringLiteral("<br><br>Näheres steht im Protokoll."),
            QStringLiteral("W"));
        return false;
    }
    ShowMessageDialog(
        this, QStringLiteral("Datenaustauschdateien für alle Klassen"),
        QStringLiteral(
            "Für alle Klassen wurden Datenautauschdateien erstellt und auf dem Desktop im Ordner "
            "\"KV7-Datenaustausch\" gespeichert.<br><br>Sie können diese Dateien jetzt an die "
            "betreffenden Klassen- und Fachlehrer verteilen oder auf einem gemeinsam genutzten "
            "Online-Speicher bereitstellen.<br><br>Falls ein \"Dateikennwort\" vergeben wurde, müssen "
            "Sie dieses allen Empfänger mitteilen, damit sie die Dateien auf ihren Rechnern "
            "einlesen können."),
        QStringLiteral("I"));
    if (QDir(ordner).exists())
        OpenFolder(ordner);
    return true;
}

// Leads from the file choice through password, opening and options to the import itself. Each step
// can end the method with false before the school database is written; the log page is switched to
// only when the options are confirmed.
bool TfrmDatenaustausch::btImportClick()
{
    // Checked before the file dialog, since either a read-only connection or the program's own
    // read-only mode rules out an import.
    if (FDB.isReadOnly() || (gProg && gProg->ReadOnly)) {
        ShowMessageDialog(
            this, QStringLiteral("Datenbank schreibgeschützt"),
            QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Es können keine "
                           "Daten eingelesen werden."),
            QStringLiteral("I"));
        return false;
    }
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Datenaustauschdatei auswählen"), FExportDir,
               QStringLiteral("Datenaustauschdatei (*.kv7dat *.kvdat *.zlsdat)")});
    if (datei.isEmpty())
        return false;
    FExportDir = QFileInfo(datei).absolutePath();
    // Upper case makes the comparison with the list below independent of spelling, so "kvx" and
    // "KVX" are treated alike.
    const QString endung = QFileInfo(datei).suffix().toUpper();
    const QString name = QFileInfo(datei).fileName();
    // Files of earlier versions belong to the school import; anything else is tried as an exchange
    // file and fails at opening with its own message.
    static const QStringList alteEndungen = {QStringLiteral("KVX"), QStringLiteral("KV6"), QStringLiteral("KVN"),
                                             QStringLiteral("KVNX"), QStringLiteral("XML")};
    if (alteEndungen.contains(endung)) {
        ShowMessageDialog(
            this, QStringLiteral("Hinweis Datenaustauschfunktion"),
            QStringLiteral("<b>Die Datenaustauschfunktion wurde mit Version 7.2 geändert und verwendet nur noch "
                           "die einheitlichen \"Datenaustauschdateien\" (Dateiendung *.kv7dat und *.zlsdat)."
                           "</b><br><br>Ältere \"Zeugnisdateien\" (*.kvx, *.kv6) und \"Notendateien\" (*.kvnx, "
                           "*.xml), die mit früheren Programmversionen erstellt wurden, können Sie weiterhin über "
                           "\"Schule>Import\" einlesen."),
            QStringLiteral("I"));
        return false;
    }
    const QString k = OpenSQLiteWithPassword(datei);
    // Cancelling is signalled by a special return value, not by an empty string; any other result
    // is passed on to the opening attempt.
    if (k == QLatin1String(CancelPassword))
        return false;
    // Declared outside the try block because the connection has to outlive it: the options dialog
    // and the import both work on it.
    std::unique_ptr<db::Connection> datenbank;
    try {
        datenbank = AustauschDateiOeffnen(datei, k);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"),
                          QStringLiteral("Dateikennwort ungültig oder Datei beschädigt.<br><br>") +
                              MsgText(e.message()),
                          QStringLiteral("W"));
        ShowMessageDialog(this, QString(),
                          QStringLiteral("Datei \"") + MsgText(name) +
                              QStringLiteral("\" kann nicht geöffnet werden."));
        return false;
    }
    // Stays outside the inner block so that the choices outlast the dialog, which is destroyed
    // before the import starts.
    TAustauschImportOptionen optionen;
    {
        TfrmDatenaustauschDLGImport dialog(*datenbank, datei, this);
        dialog.cbImportTextInsertAfter->setChecked(FImportTextInsertPosition == 2);
        const bool ok = dialog.execute();
        // Taken over before the result is tested, so the grade filter is stored even when the
        // dialog is cancelled; the other options are read only after confirmation.
        FImportNotenFilterSQL = dialog.NotenFilter();
        if (!ok)
            return false;
        optionen = dialog.Optionen();
    }
    // Remembered for the next import: 2 if texts are appended, otherwise 0. The dialog's check box
    // is preset from it by the comparison with 2 above.
    FImportTextInsertPosition = optionen.TextAnhaengen ? 2 : 0;
    logLeeren();
    TDatenaustauschImport im(FDB, *datenbank);
    im.Optionen = optionen;
    im.FFormularOrdner = FFormularOrdner;
    im.OnLog = [this](const QString &z) { log(z); };
    const bool ok = im.Einlesen(datei);
    // Closes the exchange file before the report is shown, so it is not held open while the user
    // reads. The import object was built on this connection, so afterwards it may be asked only
    // for its collected results.
    datenbank.reset();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    // The report appears after failed imports too; only the return value carries the outcome.
    TfrmImportMessage::Execute(this, im.Zusammenfassung(), im.Protokoll);
    return ok;
}

// A newly inserted drive becomes the start folder for the next save or open dialog, replacing the
// one remembered from the last file.
void TfrmDatenaustausch::VolumeArrived(const QString &mountPoint)
{
    lbUSBDrive->setText(QStringLiteral("Laufwerk ") + mountPoint + QStringLiteral(" eingelegt"));
    FExportDir = os::MountPointOfDrive(mountPoint);
}

// Forgets the start folder, so the next file dialog is not pointed at a drive that is gone. If the
// program's own drive was removed, the window is rejected and execute returns false.
void TfrmDatenaustausch::VolumeRemoved(const QString &mountPoint)
{
    lbUSBDrive->setText(QStringLiteral("Laufwerk ") + mountPoint + QStringLiteral(" entfernt"));
    FExportDir.clear();
    // Only the volume the program itself runs from closes the window.
    if (os::IsOnVolume(QCoreApplication::applicationDirPath(), mountPoint))
        reject();
}
