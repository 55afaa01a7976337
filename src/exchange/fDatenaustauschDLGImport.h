#pragma once
// The import dialog: what an exchange file says about itself, which of its
// parts are read, how known pupils are treated and which subjects' grades are taken.

#include "exchange/ZLDatenaustauschImport.h"

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDatenaustauschDLGImport : public QDialog {
    Q_OBJECT
public:
    TfrmDatenaustauschDLGImport(db::Connection &datei, const QString &importFile, QWidget *parent = nullptr);

    // Shows the dialog modally; true when confirmed with "Daten einlesen". The
    // choices are then in Optionen() (NotenFilter after closing, whatever the result).
    bool execute();
    // Fills the info text and enables the parts the file offers.
    void ReadExchangeFileInfo();
    void FillImportFelder();
    // "Weiter" / "Daten einlesen": false while the dialog stays open.
    bool btnOKClick();
    void cbImportSchuelerdatenClick();
    void cbSchuelerImportArtChange();
    // The ticked subject entries; empty when all or none are ticked.
    QString NotenFilter() const;
    TAustauschImportOptionen Optionen() const;
    // One of the three list previews of the file's contents ("Schüler", "Noten",
    // "Zeugnisse"); a statement the file cannot answer gives `fehler` and no preview.
    void Vorschau(const QString &titel, const QString &sql, const QString &fehler, const QString &vorlage);

    QStackedWidget *pages;
    QWidget *tbsDateiInfo, *tbsAuswahl;
    QPlainTextEdit *eText;
    QLabel *lbImportDB;
    QPushButton *btVorschauSchuelerdaten, *btVorschauNotensammlung, *btVorschauZeugnisse, *btnOK, *btnCancel;
    QCheckBox *cbImportSchuelerdaten, *cbImportZeugnisse, *cbImportVorzeugnisse, *cbImportNotensammlung,
        *cbImportDokumente, *cbImportFehlzeiten, *cbImportSchuldaten, *cbImportFormulare,
        *cbImportTextbausteine, *cbNotenInZeugnisformulare, *cbImportTextInsertAfter;
    QComboBox *cbSchuelerImportArt;
    QListWidget *clImportFelder;
    QLabel *lbImportFelder, *lbHinweisSchuelerdaten, *lbNotenInZeugnisformulare, *imWarnungImportZeugnis,
        *lbWarnungImportZeugnis, *lbHinweisDatenimport;

private:
    db::Connection &FDatei;
    QString FImportFile;
};
