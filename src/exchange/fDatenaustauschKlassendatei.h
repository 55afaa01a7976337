#pragma once
// "Datenaustausch" with report-card files: writes the report cards of one
// class and half-year into a ".kvx" file and reads such files (older ".kv6"
// and ".kv5" files are recognised and refused with a message).

#include <QDialog>
#include <QStringList>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDatenaustauschKlassendatei : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenaustauschKlassendatei(db::Connection &c, QWidget *parent = nullptr);

    // Fills the lists and shows the window modally; true when closed with " Schließen".
    bool Execute(const QString &aSchuljahr, int aHalbjahr, const QString &Klasse);
    // Everything Execute does before showing (tests call it instead).
    void Vorbereiten(const QString &aSchuljahr, int aHalbjahr, const QString &Klasse);

    // The count of the three lists' selection, in the label; the button follows it.
    int AnzahlZeigen();
    // " Speichern": false when nothing was written.
    bool WriteReportCardFile();
    // " Einlesen": chooses a file and reads it; false when nothing was read.
    bool btImportClick();
    // Reads a ".kvx" file into the school database; false when nothing was read.
    bool ReadReportCardFile(const QString &AFileName);
    // ".kv6" and ".kv5" files: recognised by their comment, not read.
    void ReadLegacyReportCardFile(const QString &AFileName);
    // " Datensicherung".
    void btDatensicherungClick();

    QString FSchuljahrZeugnisdatei;
    int FHalbjahrZeugnisdatei = 1;
    QString FKlasseZeugnisdatei;
    int AnzInsertSchueler = 0, AnzEditSchueler = 0, AnzInsertZeugnis = 0, AnzEditZeugnis = 0;
    QStringList slMessage;
    // Start folder of both file dialogs: the documents folder at first.
    QString FDateiOrdner;

    QComboBox *cbSchuljahrZeugnisdatei, *cbHalbjahrZeugnisdatei, *cbKlasseZeugnisdatei;
    QLabel *lbKlasse, *lbAnzahlZeugnisse;
    QLineEdit *ePasswort, *ePasswortWiederholung;
    QGroupBox *gbExport;
    QProgressBar *pbImport;
    QPushButton *btExportZeugnisdatei, *btImportZeugnisdatei, *btDatensicherung, *btClose;

private:
    void klassenFuellen();
    void auswahlGeaendert(bool periode);
    // The password typed twice; empty (and said why) when there is none or the two differ.
    QString kennwort();

    db::Connection &FDB;
    bool FFuellen = false;
};
