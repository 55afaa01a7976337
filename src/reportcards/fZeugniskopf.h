#pragma once
// The school's two header documents: "Zeugniskopf bearbeiten" (the school name
// lines and the own report-card header) and "Briefkopf" (the letterhead of the
// word processor). Both are small documents kept as blobs in the settings store.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

extern const char ZeugniskopfKategorie[]; // "ZEUGNISKOPF-WPT"
extern const char BriefkopfKategorie[];   // "BRIEFKOPF-WPT"

// The stored header (native text): the blob "Standardkopf" of the category, else
// the legacy file of that name in the database folder, else empty.
QString KopfLesen(const QString &kategorie, const QString &altdatei);
// Writes the blob; false (reason in error) when the store refused it.
bool KopfSchreiben(const QString &kategorie, const QString &text, QString *error = nullptr);
// The sample headers: every "*.wdv" below the folder, relative and sorted.
QStringList Musterkoepfe(const QString &ordner);

// Shared by both windows: the header editor with margins, zoom and format menu.
class TfrmKopfEditorBasis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKopfEditorBasis(QWidget *parent);
    wp::Editor *wpt;
    QString FKopf;     // the header as native text
    QString FOrdner;   // start folder of the file dialogs
    // Replaces the document by native text (or empties it).
    void DokumentSetzen(const QString &text);
    // The document without paragraph styles, as native text.
    QString DokumentText();
    // Save and load through the file dialogs; true when something was written or read.
    bool DateiSpeichern(const QString &titel, const QString &vorschlag, const QString &filter);
    bool DateiLaden(const QString &titel, const QString &filter);
    // The window's format menu; extra entries go after the common ones.
    QMenu *formatMenue(bool mitTabelle);

protected:
    void einrichten();
    // The admin gate and the read-only stop before a header is written.
    bool schreibenErlaubt();
};

class TfrmZeugniskopf : public TfrmKopfEditorBasis {
    Q_OBJECT
public:
    explicit TfrmZeugniskopf(QWidget *parent = nullptr);

    // The download window of the template service; unset keeps "Download" disabled.
    static std::function<void(QWidget *owner)> &DownloadFenster();

    // Shows the window modally; true when closed with "Speichern" and stored.
    bool execute();
    void Vorbereiten();
    // "Speichern": names, header, option; false when refused or not stored.
    bool Speichern();
    void SeiteGewechselt();
    void MusterLaden(int index);
    void Loeschen();
    // " Vorschau": the header stored for the preview; cancelling the window restores the old one.
    void Vorschau();
    void Download();

    QTabWidget *pgc;
    QWidget *tbsStandardkopf, *tbsEigenerKopf, *tbsZusatz;
    QLineEdit *eSchulname1, *eSchulname2, *eSchulname3;
    QComboBox *cbMusterkopf;
    QCheckBox *eOhneZeugniskopfSpeichern;
    QPushButton *btAbbrechen, *btSpeichern, *btLoeschen, *btHilfe, *btVorschau, *btHinweis, *btDownload,
        *btDateiSpeichern, *btDateiLaden, *btFormat;

protected:
    void reject() override;

private:
    void musterFuellen();
    QString FGespeichert;     // the blob as it was when the window opened
    bool FVorschauGeschrieben = false;
};

class TfrmWPTextBriefkopf : public TfrmKopfEditorBasis {
    Q_OBJECT
public:
    explicit TfrmWPTextBriefkopf(QWidget *parent = nullptr);
    bool execute();
    void Vorbereiten();
    bool Speichern();
    // "Zeugniskopf übernehmen"; false (said) when there is no own header.
    bool ZeugniskopfUebernehmen();
    void Loeschen();

    QPushButton *btZeugniskopf, *btAbbrechen, *btSpeichern, *btLoeschen, *btDateiSpeichern, *btDateiLaden, *btFormat;
};
