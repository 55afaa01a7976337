/*
 * Exports the master data of the given pupils into one file. Execute restores the remembered
 * format and folder through Vorbereiten and shows the window modally; the save button asks for a
 * file name and, for formats that need it, a password, and then lets TSchuelerExport write. The
 * export runs in the GUI thread and reports back through a callback that keeps the window
 * responsive. FLaeuft and FStop link the two sides: reject sets FStop during a run, and the
 * callback passes it to the export. Only a successful export accepts the dialog, and only then are
 * format and folder stored.
 */
#include "exchange/fSchuelerExport.h"

#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/fDatenaustausch.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Group under which format and folder are kept; Vorbereiten reads the two values and Execute
// writes them, so the key names in both must match.
const QString kProgramm = QStringLiteral("PROGRAMM");

struct Format {
    const char *text;
    const char *filter;
    // Includes the dot, so that it can be appended to a file name directly.
    const char *endung;
};
// The order is the remembered position of the format.
const Format kFormate[] = {
    {"ZLS Datenaustauschdatei (*.zlsdat)", "ZLS Datenaustauschdatei (*.zlsdat)", ".zlsdat"},
    {"dBase-Datei (*.dbf)", "dBase-Datei (*.dbf)", ".dbf"},
    {"SQLite-Datei (*.db)", "SQLite-Datei (*.db)", ".db"},
    {"XML-Datei (*.xml)", "XML-Datei (*.xml)", ".xml"},
    {"CSV-Datei (*.csv)", "CSV-Datei (*.csv)", ".csv"},
    {"TXT-Datei (*.txt)", "TXT-Datei (*.txt)", ".txt"},
    {"Excel-Datei (*.xlsx)", "Exceldatei (*.xlsx)", ".xlsx"},
};
// Follows the table by itself, so a new format needs only a new row; put at the end, it leaves the
// remembered positions valid.
constexpr int kAnzahlFormate = int(std::size(kFormate));

} // namespace

// ============================================================== password

TfrmSchuelerExportKennwort::TfrmSchuelerExportKennwort(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchuelerExportKennwort"));
    setWindowTitle(QStringLiteral("Datenschutz"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTextLabel(QStringLiteral("Dateikennwort"), QStringLiteral("lbKennwort"), this));
    ePasswort = new QLineEdit(this);
    ePasswort->setObjectName(QStringLiteral("ePasswort"));
    ePasswort->setEchoMode(QLineEdit::Password);
    ePasswortWiederholung = new QLineEdit(this);
    ePasswortWiederholung->setObjectName(QStringLiteral("ePasswortWiederholung"));
    ePasswortWiederholung->setEchoMode(QLineEdit::Password);
    ePasswortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    haupt->addWidget(ePasswort);
    haupt->addWidget(ePasswortWiederholung);
    haupt->addWidget(ZLTextLabel(
        QStringLiteral("Die Datenaustauschdatei wird verschlüsselt und lässt sich nur durch Eingabe "
                       "des Kennworts öffnen."),
        QStringLiteral("lbKennwortInfo"), this));
    btOK = ZLButton(QStringLiteral("OK"), QStringLiteral("btOK"), this);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    // Makes the Enter key confirm the entry from either password field.
    btOK->setDefault(true);
    ZLButtonRow(haupt, {btOK, btAbbrechen});
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

// Cancel gives an empty string, and btSpeichernClick takes an empty result as the end of the
// export, before anything is written. Both entries go to DateikennwortPruefen, together with the
// text for a missing password.
QString TfrmSchuelerExportKennwort::execute()
{
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return {};
    return DateikennwortPruefen(
        this, ePasswort->text(), ePasswortWiederholung->text(),
        QStringLiteral("<b>Sie haben kein \"Dateikennwort\" eingegeben.</b><br><br>Die ZLS Datenaustauschdatei "
                       "verlässt die Schule und wird deshalb nur verschlüsselt gespeichert. Es wurde keine Datei "
                       "geschrieben.<br><br>Bitte geben Sie ein Dateikennwort ein und wiederholen Sie es im Feld "
                       "darunter."));
}

// ============================================================== the window

TfrmSchuelerExport::TfrmSchuelerExport(db::Connection &schule, const QList<int> &ids, QWidget *parent)
    : QDialog(parent), FSchule(schule), FIDs(ids)
{
    setObjectName(QStringLiteral("frmSchuelerExport"));
    setWindowTitle(QStringLiteral("Datenexport"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(
        ZLTitleLabel(QStringLiteral("Datenexport - Schülerstammdaten"), QStringLiteral("lbTitel"), 1.3, this));
    auto *raster = new QGridLayout;
    raster->addWidget(ZLTextLabel(QStringLiteral("Exportformat"), QStringLiteral("lbExportformat"), this), 0,
                      0);
    cbDatenformat = new QComboBox(this);
    cbDatenformat->setObjectName(QStringLiteral("cbDatenformat"));
    for (const Format &f : kFormate)
        cbDatenformat->addItem(QString::fromUtf8(f.text));
    raster->addWidget(cbDatenformat, 0, 1);
    raster->addWidget(
        ZLTextLabel(QStringLiteral(" - Schülerauswahl im Hauptfenster -"), QStringLiteral("lbAuswahl"), this),
        1, 0, 1, 2);
    lbAnzSchueler = ZLTextLabel(QString(), QStringLiteral("lbAnzSchueler"), this);
    raster->addWidget(lbAnzSchueler, 2, 0, 1, 2);
    raster->setColumnStretch(1, 1);
    haupt->addLayout(raster);
    ProgressBar = ZLHiddenProgress(haupt, QStringLiteral("ProgressBar"), this);
    haupt->addStretch(1);
    btSpeichern = ZLButton(QStringLiteral("Datei speichern"), QStringLiteral("btSpeichern"), this);
    btnCancel = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btnCancel"), this);
    ZLButtonRow(haupt, {btSpeichern, btnCancel});
    connect(btSpeichern, &QPushButton::clicked, this, [this] { btSpeichernClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSchuelerExport::reject);
    resize(460, 220);
}

// Position 1 gives ".dbf"; a position outside the table, such as the -1 of a box without a
// selection, gives an empty string.
QString TfrmSchuelerExport::FormatEndung(int position)
{
    return position >= 0 && position < kAnzahlFormate ? QString::fromLatin1(kFormate[position].endung) : QString();
}

void TfrmSchuelerExport::Vorbereiten()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbAnzSchueler->setText(QStringLiteral("Schülerdaten für %1 Schüler exportieren").arg(FIDs.size()));
    const int position = gOptions ? gOptions->ReadDBInteger(kProgramm, QStringLiteral("ExportFormatS"), 0) : 0;
    // A stored position may lie outside the table, for instance after a format was removed; the
    // first format is then selected.
    cbDatenformat->setCurrentIndex(position >= 0 && position < kAnzahlFormate ? position : 0);
    FOrdner = gOptions ? gOptions->ReadDBString(kProgramm, QStringLiteral("ExportOrdnerS"), QString()) : QString();
    // The remembered folder may be gone or on a drive that is not connected, so it is checked on
    // each opening and replaced by the documents folder.
    if (FOrdner.isEmpty() || !QFileInfo(FOrdner).isDir())
        FOrdner = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The dialog is accepted only at the end of a successful btSpeichernClick. Closing the window in
// any other way leaves the stored format and folder untouched.
bool TfrmSchuelerExport::Execute()
{
    Vorbereiten();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    if (gOptions) {
        gOptions->WriteDBInteger(kProgramm, QStringLiteral("ExportFormatS"), cbDatenformat->currentIndex());
        gOptions->WriteDBString(kProgramm, QStringLiteral("ExportOrdnerS"), FOrdner);
    }
    return true;
}

// Overridden because Escape, the window's close button and "Schließen" all end up here in a
// QDialog. Returning without the base call keeps the window, and with it the running export,
// alive; FStop takes effect when Fortschritt is next called.
void TfrmSchuelerExport::reject()
{
    // During a run Escape and "Schließen" stop it; the window closes afterwards.
    if (FLaeuft) {
        FStop = true;
        return;
    }
    QDialog::reject();
}

bool TfrmSchuelerExport::btSpeichernClick()
{
    // The callback below processes events during the export, so a second call could arrive while
    // the first is still working.
    if (FLaeuft)
        return false;
    const int position = cbDatenformat->currentIndex();
    AExportFile = MakeValidFileName(QStringLiteral("Schuelerdaten"), false) + FormatEndung(position);
    // The chosen format first, so that the dialog offers it.
    QStringList filter;
    // Collects the other formats in table order; the chosen one is put in front afterwards. With
    // position 2 the dialog lists .db first, then .zlsdat, .dbf, .xml, .csv, .txt and .xlsx.
    for (int i = 0; i < kAnzahlFormate; ++i)
        if (i != position)
            filter << QString::fromUtf8(kFormate[i].filter);
    if (position >= 0 && position < kAnzahlFormate)
        filter.prepend(QString::fromUtf8(kFormate[position].filter));
    FFileName = ui::Presenter::instance().saveFileName(this, {QStringLiteral("Schülerdaten exportieren"),
                                                              QDir(FOrdner).filePath(AExportFile),
                                                              filter.join(QStringLiteral(";;"))});
    if (FFileName.isEmpty())
        return false;
    // Appends the ending of the selected format only to a name without one: "Liste" with dBase
    // selected becomes "Liste.dbf". A name like "Klasse.5" counts as having the suffix "5" and
    // stays as it is.
    if (QFileInfo(FFileName).suffix().isEmpty())
        FFileName += FormatEndung(position);
    // Kept from here on even if the export fails, so the next save dialog of this window starts in
    // the same folder.
    FOrdner = QFileInfo(FFileName).absolutePath();
    // The ending of the file name decides on the format, not the combo box. A user who selects CSV
    // but types a name ending in .xml gets what that ending stands for, and an ending without an
    // export is turned down here.
    if (SchuelerExportFormat(FFileName) == TSchuelerExportFormat::Keins) {
        ShowMessageDialog(this, QStringLiteral("Schülerdaten exportieren"),
                          QStringLiteral("Für Dateien mit der Endung \"%1\" gibt es keinen Export. Bitte wählen Sie "
                                         "eines der angebotenen Dateiformate.")
                              .arg(MsgText(QFileInfo(FFileName).suffix())),
                          QStringLiteral("W"));
        return false;
    }
    QString kennwort;
    // Asked before the run starts, so that cancelling the prompt leaves no file and no changed
    // button state behind.
    if (SchuelerExportMitKennwort(FFileName)) {
        TfrmSchuelerExportKennwort dlg(this);
        kennwort = dlg.execute();
        if (kennwort.isEmpty())
            return false;
    }

    TSchuelerExport ex(FSchule, FIDs);
    if (gProg) {
        ex.Programm = gProg->PName;
        ex.Version = gProg->PVersion;
    }
    // The maximum is at least 1, because Qt shows a range of 0 to 0 as a busy indicator without
    // end.
    ProgressBar->setRange(0, qMax(1, int(FIDs.size())));
    ProgressBar->setValue(0);
    ProgressBar->show();
    btSpeichern->setEnabled(false);
    FLaeuft = true;
    // Cleared for each run; otherwise a stop from an earlier, cancelled export would end this one
    // at its first progress report.
    FStop = false;
    // Returns true to stop the export. Without processEvents neither the progress bar nor a click
    // on "Schließen" would get through, as the export occupies the GUI thread, and FStop could not
    // change.
    ex.Fortschritt = [this](int fertig, const QString &) {
        ProgressBar->setValue(fertig);
        QCoreApplication::processEvents();
        return FStop;
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // Undoes cursor, flag, bar and button on every way out of the block, an exception
        // included. The block ends before the messages below, so they appear with the normal
        // cursor and while FLaeuft is already false.
        const auto zurueck = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            FLaeuft = false;
            ProgressBar->hide();
            btSpeichern->setEnabled(true);
        });
        FErgebnis = ex.Schreiben(FFileName, kennwort);
    }
    // Tested before Ok, so that a stop wanted by the user is reported as such and not as an error.
    if (FErgebnis.Abgebrochen) {
        ShowMessageDialog(this, QStringLiteral("Export abgebrochen"),
                          QStringLiteral("Der Export wurde abgebrochen. Es wurde keine Datei geschrieben."),
                          QStringLiteral("I"));
        return false;
    }
    if (!FErgebnis.Ok) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Export"), MsgText(FErgebnis.Fehler), QStringLiteral("W"));
        return false;
    }
    QString inhalt = QStringLiteral("Die Schülerdaten wurde in die Datei \"") +
                     MsgText(QFileInfo(FErgebnis.Datei).fileName()) + QStringLiteral("\" gepeichert.");
    // Each list of pupils under its bold heading, one name a line.
    const auto liste = [&inhalt](const QString &titel, const QStringList &namen) {
        // An empty list adds nothing, not even its heading; a flawless export thus shows only the
        // first sentence.
        if (namen.isEmpty())
            return;
        QStringList zeilen;
        // Names go through MsgText one by one, before they are joined with <br>, so that the line
        // breaks themselves remain markup.
        for (const QString &n : namen)
            zeilen << MsgText(n);
        inhalt += QStringLiteral("<br><br><b>") + titel + QStringLiteral("</b><br>") + zeilen.join(QStringLiteral("<br>"));
    };
    liste(QStringLiteral("%1 Schüler konnten nicht exportiert werden:").arg(FErgebnis.Fehlzeilen.size()),
          FErgebnis.Fehlzeilen);
    liste(QStringLiteral("Einige Buchstaben dieser Schüler gibt es im Zeichensatz der Datei nicht; sie wurden durch "
                         "\"?\" ersetzt:"),
          FErgebnis.Ersetzt);
    liste(QStringLiteral("Anführungszeichen, Semikolons und Zeilenumbrüche kann die Textdatei nicht aufnehmen; bei "
                         "diesen Schülern wurden sie weggelassen:"),
          FErgebnis.Bereinigt);
    // The file has been written in either case. Skipped pupils, replaced letters or dropped
    // characters only turn the information icon into a warning.
    const bool vollstaendig =
        FErgebnis.Fehlzeilen.isEmpty() && FErgebnis.Ersetzt.isEmpty() && FErgebnis.Bereinigt.isEmpty();
    ShowMessageDialog(this, QStringLiteral("Schülerdaten exportiert"), inhalt,
                      vollstaendig ? QStringLiteral("I") : QStringLiteral("W"));
    // Comes after the message and makes Execute return true, which is also what gets format and
    // folder stored.
    accept();
    return true;
}
