/*
 * Runs the round trip of report cards on USB sticks: the school office writes a stick per class,
 * and later reads the finished cards back into the school database. A start dialog opens the
 * export and import dialogs as modal children and shares its database connection with both. Each
 * of these is prepared first (classes and labels for the export, the stick's rows for the import),
 * and its buttons then work on what was loaded. Copying is left to TUSBStickExport and writing
 * cards to TZeugnisdateiImport; the dialogs gather the choices, check the preconditions and report
 * the result.
 */
#include "exchange/fUSBStickProgramm.h"

#include "core/DataRecords.h"
#include "core/ZLFortschritt.h"
#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fImportMessage.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "platform/db/Connection.h"
#include "platform/os/VolumeWatcher.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The school's file name, which btEinlesenClick of the start dialog uses to find the matching data
// folder on a stick. Empty as long as there is no gProg.
QString dbName()
{
    return gProg ? gProg->FAFileName : QString();
}

} // namespace

// ============================================================== making sticks

TfrmUSBStickProgrammExport::TfrmUSBStickProgrammExport(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUSBStickProgrammExport"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    // Parent of the \"KV7-USB-Sticks\" folder that the export for all classes fills. It is held in
    // a member, and btExportAlleKlassenClick reads it from there.
    FDesktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("USB-Stick mit Programm und Daten erstellen"), QStringLiteral("lbTitel"),
                                  1.3, this));
    auto *g = new QGridLayout;
    lbKlasse = ZLTextLabel(QStringLiteral("Klasse "), QStringLiteral("lbKlasse"), this);
    g->addWidget(lbKlasse, 0, 0);
    cbKlasse = new QComboBox(this);
    cbKlasse->setObjectName(QStringLiteral("cbKlasse"));
    cbKlasse->setMaxVisibleItems(20);
    g->addWidget(cbKlasse, 0, 1);
    g->addWidget(ZLTextLabel(QStringLiteral("USB-Stick-Kennwort (Datenschutz)"), QStringLiteral("lbPasswort"), this), 1, 0);
    eUSBStickPasswort = new QLineEdit(this);
    eUSBStickPasswort->setObjectName(QStringLiteral("eUSBStickPasswort"));
    eUSBStickPasswort->setEchoMode(QLineEdit::Password);
    eUSBStickPasswortWiederholung = new QLineEdit(this);
    eUSBStickPasswortWiederholung->setObjectName(QStringLiteral("eUSBStickPasswortWiederholung"));
    eUSBStickPasswortWiederholung->setEchoMode(QLineEdit::Password);
    eUSBStickPasswortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    g->addWidget(eUSBStickPasswort, 1, 1);
    g->addWidget(eUSBStickPasswortWiederholung, 2, 1);
    haupt->addLayout(g);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive without a button
    // group: ticking one clears the other. One has to be checked at the start, or neither would
    // be.
    rbZeugnisseAktuell = new QRadioButton(this);
    rbZeugnisseAktuell->setObjectName(QStringLiteral("rbZeugnisseAktuell"));
    rbZeugnisseAktuell->setChecked(true);
    rbZeugnisseAlle = new QRadioButton(this);
    rbZeugnisseAlle->setObjectName(QStringLiteral("rbZeugnisseAlle"));
    cbDatenCopy =
        ZLCheckBox(QStringLiteral(" Schülerdaten und Zeugnisse * auf Stick kopieren"), QStringLiteral("cbDatenCopy"), this, true);
    cbFormularsammlung = ZLCheckBox(QStringLiteral(" Komplette Formularsammlung auf Stick kopieren"),
                                  QStringLiteral("cbFormularsammlung"), this, false);
    cbEigeneFormulare = ZLCheckBox(QStringLiteral(" Ordner \"Eigene Zeugnisformulare\" auf Stick kopieren"),
                                 QStringLiteral("cbEigeneFormulare"), this, true);
    cbProgramm = ZLCheckBox(QStringLiteral(" Programmdatei \"Klarventa.exe\" auf Stick kopieren (erforderlich)"),
                          QStringLiteral("cbProgramm"), this, true);
    // Shown ticked but locked, to tell the user that the program file goes along. Its state is not
    // part of the options handed to the exporter.
    cbProgramm->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{cbDatenCopy, rbZeugnisseAktuell, rbZeugnisseAlle, cbFormularsammlung,
                                                       cbEigeneFormulare, cbProgramm})
        haupt->addWidget(w);
    haupt->addWidget(ZLTextLabel(QStringLiteral("* Zeugnisse müssen bereits angelegt sein."), QStringLiteral("lbHinweis"), this));
    haupt->addStretch(1);
    btnOK = ZLButton(QStringLiteral(" Weiter"), QStringLiteral("btnOK"), this);
    btExportAlleKlassen = ZLButton(QStringLiteral(" Alle Klassen"), QStringLiteral("btExportAlleKlassen"), this);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    ZLButtonRow(haupt, {btnOK, btExportAlleKlassen, btAbbrechen});

    // Choosing another class ticks the data copy again, so whoever wants a stick without data has
    // to untick it after choosing the class, not before.
    connect(cbKlasse, &QComboBox::currentIndexChanged, this, [this] {
        FKlasse = cbKlasse->currentText();
        cbDatenCopy->setChecked(true);
    });
    // The choice of years matters only when data is copied. The signal comes on a change only; at
    // the start the box is ticked and both buttons are enabled, so they agree from the beginning.
    connect(cbDatenCopy, &QCheckBox::toggled, this, [this](bool an) {
        rbZeugnisseAktuell->setEnabled(an);
        rbZeugnisseAlle->setEnabled(an);
    });
    // The dialog closes only after a complete export. After a cancelled question or an error it
    // stays open with the entries kept, so the user can correct them and try again.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick())
            accept();
    });
    connect(btExportAlleKlassen, &QPushButton::clicked, this, [this] {
        if (btExportAlleKlassenClick())
            accept();
    });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 440);
}

// Has to run before the window is shown: it fills FKlassen, which the export for all classes loops
// over, and sets FKlasse to the entry first shown.
void TfrmUSBStickProgrammExport::Vorbereiten()
{
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung + QLatin1Char(' '));
    FKlassen.clear();
    try {
        DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), FKlassen,
                            QStringLiteral("<kein Leerstring>"), false);
    } catch (const db::Error &e) {
        // A lost connection does not stop the dialog. The list is emptied again in case some
        // values had already arrived, which leaves \"<Alle Klassen>\" as the one entry.
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen werden nicht angezeigt."));
        FKlassen.clear();
    }
    {
        // Without the blocker, filling the box would run the handler for a changed class, which
        // sets FKlasse and ticks cbDatenCopy. Since the handler stays silent here, FKlasse is set
        // by hand after the block.
        const QSignalBlocker b(cbKlasse);
        cbKlasse->clear();
        cbKlasse->addItems(FKlassen);
        cbKlasse->addItem(QStringLiteral("<Alle Klassen>"));
        // The first class, or \"<Alle Klassen>\" when FKlassen is empty, because that entry is
        // added last.
        cbKlasse->setCurrentIndex(0);
    }
    FKlasse = cbKlasse->currentText();
    const QString sj = gSchule ? gSchule->Schuljahr : QString();
    rbZeugnisseAktuell->setText(QStringLiteral("Zeugnisse SJ ") + sj);
    rbZeugnisseAlle->setText(QStringLiteral("Zeugnisse SJ ") + sj + QStringLiteral(" und alle Vorzeugnisse"));
}

// Prepares anew at each call, so classes added since the last time appear. True means that one of
// the two export buttons reported success.
bool TfrmUSBStickProgrammExport::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Checks the two password fields against each other and gives the password back. An empty result
// means \"do not go on\": both callers stop there without a further message of their own.
QString TfrmUSBStickProgrammExport::kennwort()
{
    return DateikennwortPruefen(
        this, eUSBStickPasswort->text(), eUSBStickPasswortWiederholung->text(),
        QStringLiteral("<b>Sie haben kein \"USB-Stick-Kennwort\" eingegeben.</b><br><br>Der Stick verlässt die Schule "
                       "mit den Schülerdaten und Zeugnissen der Klasse; sie werden deshalb nur verschlüsselt "
                       "kopiert.<br><br>Bitte geben Sie ein Kennwort ein und wiederholen Sie es im Feld darunter."));
}

// Makes one stick for the chosen class. All questions and checks come before the exporter is
// created, so a cancel or a refused folder leaves the target untouched.
bool TfrmUSBStickProgrammExport::btnOKClick()
{
    // The entry for all classes takes the other route entirely: that one writes to the desktop and
    // asks for no target folder.
    if (FKlasse == QLatin1String("<Alle Klassen>"))
        return btExportAlleKlassenClick();
    QString k;
    // The password is fetched inside the condition, so it is asked for only when pupil data goes
    // onto the stick. With the box unticked k stays empty and is passed on like that.
    if (cbDatenCopy->isChecked() && (k = kennwort()).isEmpty())
        return false;
    const QString ziel = ui::Presenter::instance().existingDirectory(
        this, {QStringLiteral("USB-Stick auswählen"), QString(), QString()});
    // An empty path means the folder choice was cancelled. The second test catches a path that is
    // no folder, for instance because the stick was pulled out meanwhile.
    if (ziel.isEmpty() || !QFileInfo(ziel).isDir())
        return false;
    // Anything of that name stops the export, a file as well as a folder. For the target E:/ the
    // test looks at \"E:/ZLS Klarventa 7\". The user has to remove the old one; nothing is deleted
    // here.
    if (QFileInfo::exists(QDir(ziel).filePath(QStringLiteral("ZLS Klarventa 7")))) {
        ShowMessageDialog(this, QStringLiteral("USB-Stick-Programm bereits vorhanden"),
                          QStringLiteral("Am ausgewählten Ort existiert bereits ein Ordner mit dem Namen \"ZLS Klarventa "
                                         "7\", der ein früheres Programm enthält.<BR><BR>Bitte legen Sie einen leeren "
                                         "Stick ein oder löschen Sie den alten zunächst und starten Sie die Funktion "
                                         "dann erneut."),
                          QStringLiteral("I"));
        return false;
    }
    TUSBStickExport ex(FDB);
    // The exporter keeps its own preset for the program file unless FProgrammDatei names another
    // one.
    if (!FProgrammDatei.isEmpty())
        ex.ProgrammDatei = FProgrammDatei;
    // Filled by position: password, copy data, earlier report cards too, form collection, own
    // forms. A change to the order of the fields in Optionen has to be made here and in
    // btExportAlleKlassenClick.
    ex.Optionen = {k, cbDatenCopy->isChecked(), rbZeugnisseAlle->isChecked(), cbFormularsammlung->isChecked(),
                   cbEigeneFormulare->isChecked()};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ex.CreateUSBStickProgram(QDir(ziel).absolutePath(), FKlasse);
    // Qt keeps override cursors on a stack, so the one set above needs exactly one restore. It
    // comes before the messages, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // The errors are joined by line feeds, passed through MsgText, and only then are the line
        // feeds turned into break tags, so the tags added here do not go through MsgText
        // themselves.
        ShowMessageDialog(this, QStringLiteral("USB-Stick-Programm nicht vollständig"),
                          QStringLiteral("Beim Erstellen des USB-Stick-Programms ist ein Fehler aufgetreten:<br><br>") +
                              MsgText(ex.Fehler.join(QLatin1Char('\n'))).replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                          QStringLiteral("W"));
        return false;
    }
    ShowMessageDialog(this, QStringLiteral("USB-Stick-Programm erstellt"),
                      QStringLiteral("Sie können den Stick jetzt vom System freigeben lassen (\"Auswerfen\" oder "
                                     "\"Hardware sicher entfernen\") und dann herausziehen.<br><br>Das USB-Stick-Kennwort "
                                     "müssen Sie dem Empfänger des Sticks mitteilen"),
                      QStringLiteral("I"));
    return true;
}

// Makes one folder per class on the desktop, all with the same password and options. One class
// failing does not stop the others; the result is true only if none failed.
bool TfrmUSBStickProgrammExport::btExportAlleKlassenClick()
{
    // This route copies the data in any case, as the fixed true in the options below shows. The
    // box is ticked to match, and a password is therefore required.
    cbDatenCopy->setChecked(true);
    FKlasse = QStringLiteral("<Alle Klassen>");
    const QString k = kennwort();
    if (k.isEmpty())
        return false;
    ShowMessageDialog(
        this, QStringLiteral("USB-Stick-Programm für alle Klassen"),
        QStringLiteral("Wenn Sie \"Alle Klassen\" auswählen, erstellt das Programm automatisch ein eigenes "
                       "USB-Stick-Programm für jede Klasse.<br><br>Die vorbereiteten Programme werden zunächst im "
                       "Ordner \"KV7-USB-Sticks\" auf dem Desktop gespeichert. Jede Klasse befindet sich in einem "
                       "eigenen Unterordner.<br><br>Je nach Klassenzahl kann der Vorgang einige Zeit dauern.<br><br>"
                       "Anschließend können Sie die einzelnen Klassenordner auf USB-Sticks für die einzelnen "
                       "Klassenlehrer kopieren."),
        QStringLiteral("I"));
    const QString ordner = QDir(FDesktopDir).filePath(QStringLiteral("KV7-USB-Sticks"));
    // An old folder is refused, so that classes from an earlier run do not mix with the new ones.
    // A run that failed for some class leaves the folder behind too, so the next try ends here
    // until it is deleted.
    if (QFileInfo::exists(ordner)) {
        ShowMessageDialog(this, QStringLiteral("USB-Stick-Programme bereits vorhanden"),
                          QStringLiteral("Auf dem Desktop existiert bereits ein alter Ordner mit dem Namen "
                                         "\"KV7-USB-Sticks\".<BR><BR>Bitte löschen Sie diesen zunächst und starten Sie "
                                         "die Funktion dann erneut."),
                          QStringLiteral("I"));
        return false;
    }
    QStringList fehlgeschlagen;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString &klasse : std::as_const(FKlassen)) {
        // This entry gets no stick, in whatever case it is written: from \"5a\", \"<ab>\" and
        // \"5b\" come two folders.
        if (klasse.toUpper() == QLatin1String("<AB>"))
            continue;
        // A class name is free text and may hold characters that a folder name cannot. Taken as it
        // is, \"5/6\" would give a folder 6 inside a folder 5.
        const QString ziel = ordner + QLatin1Char('/') + MakeValidFileName(klasse, false);
        // A new exporter for each class, so the error list of one class does not run on into the
        // next.
        TUSBStickExport ex(FDB);
        if (!FProgrammDatei.isEmpty())
            ex.ProgrammDatei = FProgrammDatei;
        ex.Optionen = {k, true, rbZeugnisseAlle->isChecked(), cbFormularsammlung->isChecked(),
                       cbEigeneFormulare->isChecked()};
        // If the folder cannot be made, the exporter is not started at all. Either way just the
        // class name is noted for the message after the loop.
        if (!QDir().mkpath(ziel) || !ex.CreateUSBStickProgram(ziel, klasse))
            fehlgeschlagen << klasse;
    }
    QApplication::restoreOverrideCursor();
    if (!fehlgeschlagen.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("USB-Stick-Programm für alle Klassen"),
                          QStringLiteral("Für folgende Klassen konnte kein vollständiges USB-Stick-Programm erstellt "
                                         "werden:<br><br>") +
                              MsgText(fehlgeschlagen.join(QStringLiteral(", "))),
                          QStringLiteral("W"));
    }
    // The folder is created along with the first class folder, so it is absent when no class was
    // handled or no folder could be made. After a partial failure it is still opened, to show the
    // classes that worked.
    if (QDir(ordner).exists())
        OpenFolder(ordner);
    return fehlgeschlagen.isEmpty();
}

// ============================================================== reading a stick back

TfrmUSBStickProgrammImport::TfrmUSBStickProgrammImport(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUSBStickProgrammImport"));
    setWindowTitle(ZLProgName() + QStringLiteral(" - Datenimport"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisse aus USB-Stick-Programm einlesen"),
                                  QStringLiteral("lbHeader"), 1.3, this));
    lbTitel = ZLTextLabel(QStringLiteral("Der ausgewählte USB-Stick enthält folgende Zeugnisse:"), QStringLiteral("lbTitel"), this);
    haupt->addWidget(lbTitel);
    // The preview callback reads sgZeugnisse and FZeilen when it runs, not now. It may therefore
    // be handed over before sgZeugnisse is assigned below, but must not be called before that.
    const TZeugnisWahl wahl =
        ZeugnisWahlBauen(haupt, this, [this] { ZeugnisWahlVorschau(this, sgZeugnisse, FZeilen); });
    sgZeugnisse = wahl.grid;
    btAlle = wahl.alle;
    btKein = wahl.kein;
    btVorschau = wahl.vorschau;
    haupt->addWidget(ZLTextLabel(
        QStringLiteral("Bei diesem Einlesen vom USB-Stick werden immer die kompletten Zeugnisformulare vom Stick "
                       "übernommen. Falls in der Schuldatenbank bereits Zeugnisse des gleichen Halbjahres vorhanden "
                       "sind, werden diese durch die Version vom Stick ersetzt. Wenn Sie nur Daten von Einzelfächern "
                       "austauschen möchten, verwenden Sie stattdessen die Datenaustauschfunktion "
                       "(Aktentaschensymbol)."),
        QStringLiteral("lbInfo"), this));
    cbSchule = ZeugnisSchuleBauen(haupt, QStringLiteral("Einlesen in:"), this);
    pbImport = ZLHiddenProgress(haupt, QStringLiteral("pbImport"), this);
    btEinlesen = ZLButton(QStringLiteral(" Zeugnisse einlesen"), QStringLiteral("btEinlesen"), this);
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    ZLButtonRow(haupt, {btEinlesen, btClose});

    // The result of the click is dropped and the window stays open after an import, so the user
    // can change the ticks and read in more.
    connect(btEinlesen, &QPushButton::clicked, this, &TfrmUSBStickProgrammImport::btEinlesenClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 560);
}

// Opens the stick's database, takes its report cards into FZeilen and fills the grid; on false a
// message has been shown and the window should not be opened. The connection ends with this
// function, and the class works from the rows in FZeilen afterwards.
bool TfrmUSBStickProgrammImport::Vorbereiten(const QString &AImportDir)
{
    // The path is made absolute and gets a closing slash, so \"E:/Daten\" becomes \"E:/Daten/\".
    FImportDir = QDir(AImportDir).absolutePath() + QLatin1Char('/');
    lbTitel->setToolTip(QDir::toNativeSeparators(FImportDir));
    cbSchule->clear();
    cbSchule->addItem(gProg ? gProg->FDataBase : QString());
    QString grund;
    // Asks for the stick's password when the opening needs one. An empty list stands for none
    // given, whether the user cancelled or there is no gProg. The reason for a failed opening
    // comes back in grund.
    const std::unique_ptr<db::Connection> stick = USBStickOeffnen(FImportDir, [](int) -> QStringList {
        const QString k = gProg ? gProg->ZLGetKennwort(QStringLiteral("USB-Stick-Kennwort"),
                                                       QStringLiteral("Bitte geben Sie das Kennwort des USB-Sticks ein."))
                                : QString();
        return k.isEmpty() ? QStringList() : QStringList{k};
    }, &grund);
    // Emptied first, so a failed opening does not leave the rows of an earlier stick behind.
    FZeilen.clear();
    try {
        if (stick)
            FZeilen = USBStickZeugnisse(*stick);
    } catch (const db::Error &) {
        // The stick's own file, not the school's: said as its table being unreadable.
        FZeilen.clear();
        ShowPlainMessage(QStringLiteral("Zeugnistabelle kann nicht gelesen werden."));
        return false;
    }
    // Opening failed without an exception. The reason from USBStickOeffnen is preferred, with the
    // general sentence as fallback.
    if (!stick) {
        ShowPlainMessage(grund.isEmpty() ? QStringLiteral("Zeugnistabelle kann nicht gelesen werden.") : grund);
        return false;
    }
    ZeugnisGridFuellen(sgZeugnisse, FZeilen, QStringLiteral(". HJ  Kl."));
    // Ticked at first: the report cards of the current half-year.
    ui::StringGridModel *g = sgZeugnisse->grid();
    for (int i = 0; i < FZeilen.size(); ++i) {
        const QSqlRecord &r = FZeilen.at(i);
        // Year and half-year must both agree: if the school is in half-year 2, a card of the same
        // year from half-year 1 starts unticked. Without gSchule no card is ticked.
        const bool aktuell = gSchule && r.value(QStringLiteral("ZG_Schuljahr")).toString() == gSchule->Schuljahr &&
                             r.value(QStringLiteral("ZG_Halbjahr")).toInt() == gSchule->Halbjahr;
        // Record i stands in grid row i + 1, because row 0 is the heading. The text \"1\" is what
        // btEinlesenClick looks for later.
        g->setCell(i + 1, TfrmZeugnisDateiEinlesen::SpM, aktuell ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return true;
}

// The result is false in every case and says nothing about the import. What was read in stands in
// FAnzInsertZeugnis, FAnzEditZeugnis and slMessage.
bool TfrmUSBStickProgrammImport::execute(const QString &AImportDir)
{
    if (!Vorbereiten(AImportDir))
        return false;
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Reads the ticked cards into the school's database. False means the question was not confirmed
// and nothing was written; true means the import ran, while its messages may still report
// problems.
bool TfrmUSBStickProgrammImport::btEinlesenClick()
{
    const QString name = gProg ? gProg->FDataBase : QString();
    if (ShowQuestionDialog(this, QStringLiteral("Zeugnisse von USB-Stick einlesen"),
                           QStringLiteral("Die ausgewählten Zeugnisse werden vom USB-Stick in \"") + MsgText(name) +
                               QStringLiteral("\" eingelesen.<br><br>Vorhandene Zeugnisse werden durch die Version vom "
                                              "USB-Stick ersetzt. <br><br>Es werden die kompletten Zeugnisse inkl. "
                                              "Formular und allen Fächern vom Stick eingelesen.<br><br>(Wichtig: Diese "
                                              "Funktion ist nicht zum Zusammenfügen von Einzelfachnoten gedacht.)"),
                           QStringLiteral("Zeugnisse einlesen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    QSet<int> gewaehlt;
    const ui::StringGridModel *g = sgZeugnisse->grid();
    // Starts below the heading and collects the IDs of the ticked rows. Rows without an ID are
    // passed over, since toInt would turn the empty text into ID 0.
    for (int row = 1; row < g->gridRows(); ++row)
        if (g->cell(row, TfrmZeugnisDateiEinlesen::SpM) == QLatin1String("1") &&
            !g->cell(row, TfrmZeugnisDateiEinlesen::SpID).isEmpty())
            gewaehlt.insert(g->cell(row, TfrmZeugnisDateiEinlesen::SpID).toInt());
    // Sized by all rows of the stick and not by the ticked ones, because Einlesen gets the whole
    // list together with the chosen IDs.
    pbImport->setRange(0, int(FZeilen.size()));
    pbImport->setVisible(true);
    TZeugnisdateiImport im(FDB);
    im.USBStick = true;
    {
        // The inner block ends the progress object before the result window opens. The callback
        // moves the bar and then hands Schritt's answer back to Einlesen; it holds lauf by
        // reference and must not outlive the block.
        TZLFortschritt lauf(QStringLiteral("Zeugnisse vom USB-Stick einlesen"), FZeilen.size());
        im.Einlesen(FZeilen, gewaehlt, [this, &lauf](int n) {
            pbImport->setValue(n);
            return lauf.Schritt(n);
        });
    }
    // The importer is local to this call, so its counts and messages are copied to members, where
    // they can still be read afterwards. A second import replaces them.
    FAnzInsertZeugnis = im.AnzInsertZeugnis;
    FAnzEditZeugnis = im.AnzEditZeugnis;
    slMessage = im.slMessage;
    TfrmImportMessage::Execute(this, im.Zusammenfassung(), slMessage, im.Ueberschrift());
    pbImport->setVisible(false);
    return true;
}

// ============================================================== the start dialog

TfrmUSBStickProgramm::TfrmUSBStickProgramm(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmUSBStickProgramm"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("USB-Stick mit Programm und Daten"), QStringLiteral("lbTitel"), 1.3, this));
    auto *info = ZLTextLabel(
        QStringLiteral("Das Schulbüro kann für jede Klasse einen USB-Stick mit dem Programm und den vorbereiteten "
                       "Zeugnissen der Klasse erstellen. Die Klassenlehrer starten das Programm ohne Installation "
                       "direkt vom Stick und füllen nur die Zeugnisse aus; diese müssen vorher mit dem richtigen "
                       "Formular angelegt worden sein.<br><br>Anschließend liest das Schulbüro die fertigen Zeugnisse "
                       "vom Stick wieder ein."),
        QStringLiteral("lbInfo"), this);
    ui::markOwnRichText(info);
    haupt->addWidget(info);
    haupt->addWidget(ZLTextLabel(QStringLiteral("Bitte legen Sie vor dem Einlesen von fremden USB-Sticks immer eine aktuelle "
                                          "Datensicherung Ihrer eigenen Datenbank an. "),
                           QStringLiteral("lbWarnung"), this));
    auto *g = new QGridLayout;
    btErstellen = ZLButton(QStringLiteral(" USB-Stick erstellen"), QStringLiteral("btErstellen"), this);
    btEinlesen = ZLButton(QStringLiteral(" USB-Stick einlesen"), QStringLiteral("btEinlesen"), this);
    btDatensicherung = ZLButton(QStringLiteral(" Datensicherung"), QStringLiteral("btDatensicherung"), this);
    g->addWidget(btErstellen, 0, 0);
    g->addWidget(ZLTextLabel(QStringLiteral("[Schulbüro --> Klassenlehrer]"), QStringLiteral("lbErstellen"), this), 0, 1);
    g->addWidget(btEinlesen, 1, 0);
    g->addWidget(ZLTextLabel(QStringLiteral("[Klassenlehrer --> Schulbüro]"), QStringLiteral("lbEinlesen"), this), 1, 1);
    g->addWidget(btDatensicherung, 2, 0);
    haupt->addLayout(g);
    haupt->addStretch(1);
    auto *fuss = new QHBoxLayout;
    lbUSBDrive = ZLTextLabel(QString(), QStringLiteral("lbUSBDrive"), this);
    btnOK = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btnOK"), this);
    btnOK->setDefault(true);
    fuss->addWidget(lbUSBDrive, 1);
    fuss->addWidget(btnOK);
    haupt->addLayout(fuss);

    connect(btErstellen, &QPushButton::clicked, this, &TfrmUSBStickProgramm::btErstellenClick);
    connect(btEinlesen, &QPushButton::clicked, this, &TfrmUSBStickProgramm::btEinlesenClick);
    // dmData is tested at the click and not when the dialog is built, so the button does nothing
    // while there is no data module.
    connect(btDatensicherung, &QPushButton::clicked, this, [] {
        if (dmData)
            dmData->DBAutoBackup();
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // The watcher belongs to the dialog through FVolumes, so arrivals and removals are reported
    // only while the dialog exists.
    FVolumes = os::CreateVolumeWatcher();
    connect(FVolumes.get(), &os::VolumeWatcher::arrived, this, &TfrmUSBStickProgramm::VolumeArrived);
    connect(FVolumes.get(), &os::VolumeWatcher::removed, this, &TfrmUSBStickProgramm::VolumeRemoved);
    resize(560, 420);
}

// Defaulted here and not in the class, because this file includes VolumeWatcher.h and so knows the
// full type that FVolumes has to destroy.
TfrmUSBStickProgramm::~TfrmUSBStickProgramm() = default;

bool TfrmUSBStickProgramm::execute()
{
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Making sticks needs the administrator check first. The export's result is not used, as this
// dialog stays open either way.
void TfrmUSBStickProgramm::btErstellenClick()
{
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    TfrmUSBStickProgrammExport w(FDB, this);
    w.execute();
}

// Finds the data folder below the chosen one and opens the import window on it. True means that
// the window was shown, not that cards were read in.
bool TfrmUSBStickProgramm::btEinlesenClick()
{
    const QString gewaehlt = ui::Presenter::instance().existingDirectory(
        this, {QStringLiteral("USB-Stick auswählen"), QString(), QString()});
    if (gewaehlt.isEmpty())
        return false;
    const QString ordner = USBStickDatenbankOrdner(gewaehlt, dbName());
    // Looks for the database file before anything is opened, so a wrong folder leads to this
    // explanation and not to a question for a password.
    if (!QFileInfo(QDir(ordner).filePath(TdmData::DatabaseFileName())).isFile()) {
        ShowMessageDialog(
            this, QStringLiteral("Keine Daten gefunden"),
            QStringLiteral("<b>") + MsgText(QDir::toNativeSeparators(ordner)) +
                QStringLiteral("</b><br><br>Im ausgewählten Ordner wurden keine passenden Zeugnisdaten gefunden.<br><br>"
                               "Diese Funktion kann nur Zeugnisse aus den speziellen USB-Stick Programmversionen "
                               "einlesen, die vorher über \"USB-Stick erstellen\" erzeugt wurden und den gleichen "
                               "Schulnamen verwenden.<br><br>Wenn Sie Zeugnisse aus anderen Programmen übernehmen "
                               "möchten, verwenden Sie stattdessen den Datenaustausch über Datenaustauschdateien "
                               "(Aktentaschensymbol)"),
            QStringLiteral("I"), QStringLiteral("signal"));
        return false;
    }
    TfrmUSBStickProgrammImport w(FDB, this);
    // The window opens only if the stick could be read. The comma drops the dialog's own result,
    // which would be a rejection after the close button, and gives true instead.
    return w.Vorbereiten(ordner) && (ui::Presenter::instance().execDialog(&w), true);
}

void TfrmUSBStickProgramm::VolumeArrived(const QString &mountPoint)
{
    lbUSBDrive->setText(QStringLiteral("Laufwerk ") + mountPoint + QStringLiteral(" eingelegt"));
}

// Called for each volume that goes. If the program runs from E:, removing F: changes just the
// label, while removing E: also closes the dialog, and execute returns false.
void TfrmUSBStickProgramm::VolumeRemoved(const QString &mountPoint)
{
    lbUSBDrive->setText(QStringLiteral("Laufwerk ") + mountPoint + QStringLiteral(" entfernt"));
    // Only the volume the program itself runs from closes the dialog.
    if (os::IsOnVolume(QCoreApplication::applicationDirPath(), mountPoint))
        reject();
}
