#pragma once
// "Datenaustausch innerhalb der Schule": writes exchange files for chosen pupils
// and parts, reads one after the import dialog, and keeps the log of both.

#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"

#include <QDialog>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/os/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// A file password typed twice: the password, or empty after a warning box that
// says why (none typed: ohneKennwort, a rich text; the two differ).
QString DateikennwortPruefen(QWidget *owner, const QString &kennwort, const QString &wiederholung,
                             const QString &ohneKennwort);

class TfrmDatenaustausch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenaustausch(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmDatenaustausch() override;

    // Fills the window and shows it modally; true when closed with "Schließen".
    // The subject code is accepted and not used.
    bool execute(const QString &AFachKZ = QString());
    // Everything execute does before showing (tests call it instead).
    void Vorbereiten();

    void UpdateExportSwitches();
    void UpdateSelectionCount();
    // "Datei speichern", "Alle Klassen" and "Datei öffnen"; false when nothing
    // was written or read.
    bool btSaveClick();
    bool btExportAlleKlassenClick();
    bool btImportClick();

    // Volume notices: the label, the start folder of the next file dialog, and
    // closing when the program's own volume goes.
    void VolumeArrived(const QString &mountPoint);
    void VolumeRemoved(const QString &mountPoint);

    // Where the own templates are read from and written to; the program's folder by default.
    QString FFormularOrdner;
    QString FExportDir;
    QString FImportNotenFilterSQL;
    int FImportTextInsertPosition = 0;
    // The folder "KV7-Datenaustausch" is made in; the desktop by default.
    QString FDesktopDir;

    QTabWidget *pgc;
    QWidget *tbsExport, *tbsImport, *tbsMessage;
    QPlainTextEdit *eMessage;
    QCheckBox *cbSchuelerdaten, *cbZeugnisse, *cbVorzeugnisse, *cbEinzelnoten, *cbEinzelnotenNotensammlung,
        *cbEinzelnotenFormular, *cbDokumente, *cbFehlzeiten, *cbSchuldaten, *cbTextbausteine;
    QLineEdit *ePasswort, *ePasswortWiederholung, *eErstellername;
    QComboBox *cbSchuelerSchulform, *cbSchuelerStufe, *cbSchuelerKlasse;
    QLabel *lbGruppenbezeichnung, *lbHalbjahr, *lbAnzSchueler, *lbUSBDrive;
    QPushButton *btSave, *btExportAlleKlassen, *btImport, *btBackup, *btTools, *btHelp, *btnOK;
    QMenu *pmnuTools;

private:
    void log(const QString &zeile);
    void logLeeren();
    // Takes the page's switches and selection into a writer.
    void exportVorbereiten(TDatenaustauschExport &ex) const;
    // The password typed twice for the export the button starts; empty (and said why)
    // when the button is off because nothing is ticked, or there is no password or the two differ.
    QString kennwort(const QWidget *knopf);

    db::Connection &FDB;
    QString FSchulform;
    int FStufe = 0;
    QString FKlasse;
    int FSJ = 0;
    int FHJ = 1;
    std::unique_ptr<os::VolumeWatcher> FVolumes;
};
